// Commands that reach outside the picture: files, save data, windows, input, menus, the
// operating system, frame rate and the developer's utility command.
#include "script/files/command_catalog_builder.h"

namespace corvane::script::catalog {

void DefineSystemCommands(Table& t) {
  Define(t, 7, "FILEREAD");
  Define(t, 8, "FILEINFO");
  Define(t, 20, "FILE");
  Define(t, 21, "FILELIST");
  Define(t, 98, "FILECACHE");
  Define(t, 54, "LOAD");
  Define(t, 86, "SAVE");
  Define(t, 87, "SAVEBUFCLEAR");
  Define(t, 5, "CLIPSET");
  Define(t, 6, "CLIPGET");
  Define(t, 10, "INPUTBOX");
  Define(t, 22, "WINCTRL");
  Define(t, 23, "WINCTRLDEL");
  Define(t, 24, "WINCTRLSET");
  Define(t, 78, "REGISTRY");
  Define(t, 49, "INPUTMODE");
  Define(t, 62, "MENUITEM");
  Define(t, 63, "MENU");
  Define(t, 64, "MENUDEL");
  Define(t, 65, "MENUINFO");
  Define(t, 69, "CURSOR");
  Define(t, 100, "TRAYICON");
  Define(t, 93, "SCREENMODE");
  Define(t, 105, "SCREEN");
  Define(t, 106, "WINDOWSHOW");
  Define(t, 107, "WINDOWINFO");
  Define(t, 28, "FRAMERATE");
  Define(t, 116, "DEBUG");
}

}  // namespace corvane::script::catalog
