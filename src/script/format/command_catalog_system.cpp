// Commands that reach outside the picture: files, save data, windows, input, menus, the
// operating system, frame rate and the developer's utility command.
#include "script/format/command_catalog_builder.h"

namespace corvane::script::catalog {
namespace {

// Each constant is a check code, and its value is the code that CheckArgumentRange switches on.
// Codes 3..23 index its fixed table at code - 3, so 3 is its first entry {0, 1} and 16 is entry
// 13, {1, 1024}. These codes test only the low 32 bits of the value.
constexpr uint8_t kZeroOne = 3;        // 0..1
constexpr uint8_t kZeroToTwo = 4;      // 0..2
constexpr uint8_t kZeroToThree = 5;    // 0..3
constexpr uint8_t kOneToThree = 6;     // 1..3
constexpr uint8_t kZeroToFour = 7;     // 0..4
constexpr uint8_t kOneTo1024 = 16;     // 1..1024
// Code 28 compares the full 64-bit value: -1 gives 101220, 4 gives 101210, and 4294967296 is
// rejected as above three even though its low 32 bits are 0.
constexpr uint8_t kWindowNumber = 28;  // 0..3, with its own two errors

// Only FILE's CACHE argument carries a range check among these commands; every other argument here
// is defined with check code 0.
void DefineFileCommands(Table& t) {
  Define(t, CommandId::FILEREAD, "FILEREAD", {{0, "NAME", kStr}, {1, "VAR"}});
  Define(t, CommandId::FILEINFO, "FILEINFO", {{0, "NAME", kStr}, {2, "VAR"}});
  Define(t, CommandId::FILECACHE, "FILECACHE",
         {{0, "NAME", kStr}, {1, "VAR"}, {2, "CLEARMESSAGE"}});
  // CACHE's code 7 accepts 0..4 on the low 32 bits, so 5 fails with 101000 naming 0 and 4.
  Define(t, CommandId::FILE, "FILE",
         {{0, "PATH", kStr},
          {1, "DEST", kStr},
          {2, "FOLDER", kStr},
          {3, "MKDIR"},
          {4, "COPY"},
          {5, "DELETE"},
          {6, "OPEN"},
          {7, "OPENWAIT"},
          {8, "PARAM", kStr},
          {9, "QUALITY"},
          {10, "LAYER", kStr},
          {11, "NUMBER"},
          {12, "BMP"},
          {13, "PNG"},
          {14, "JPEG"},
          {15, "WEBP"},
          {16, "CACHE", kNum, kZeroToFour},  // memory-cache group 1..4, 0 for none
          {17, "LOWER"}});
  // FILELIST's names are listed for ids 0..7 in order with no gaps.
  Define(t, CommandId::FILELIST, "FILELIST",
         {{0, "FOLDER", kStr},
          {1, "FILE", kStr},
          {2, "IMAGE", kStr},
          {3, "SOUND", kStr},
          {4, "EXIST"},
          {5, "SIZE"},
          {6, "PROGRAM"},
          {7, "VAR"}});
}

// SAVE and LOAD share ids 0..5; SAVE's group selectors pick a variable type and scope.
void DefineSaveCommands(Table& t) {
  // DNO's code 16 allows 1..1024. For example, 0 and 1025 both fail with 101000 naming 1 and 1024,
  // while 4294967297 passes because its low 32 bits are 1.
  const std::vector<Arg> common = {
      {0, "NAME", kStr}, {1, "SLOT"},        {2, "DNO", kNum, kOneTo1024},
      {3, "VAR"},        {4, "LAYER", kStr}, {5, "NUMBER"}};
  // The three series begin at ids 6, 10 and 14, right after the shared ids 0..5. DEBUG's "IN"
  // series, with start 2 and count 4, covers inputs 2..5, so each series here spans four ids.
  Define(t, CommandId::SAVE, "SAVE",
         Join({common, Series("INT", 1, 4, 6, kNum), Series("REAL", 1, 4, 10, kNum),
               Series("STR", 1, 4, 14, kNum)}));
  // LOAD reuses only the shared list, so it names none of SAVE's ids from 6 upward.
  Define(t, CommandId::LOAD, "LOAD", common);
  // SAVEBUFCLEAR is defined with no argument list.
  Define(t, CommandId::SAVEBUFCLEAR, "SAVEBUFCLEAR");
}

void DefineWindowCommands(Table& t) {
  // WINDOW uses code 28, which reports a negative value and a value above three under separate
  // error ids, unlike the low-32-bit codes. ZORDER and CLOSEMODE allow 0..3 and MINIMIZE allows
  // 0..2.
  Define(t, CommandId::SCREEN, "SCREEN",
         {{0, "WINDOW", kNum, kWindowNumber},
          {1, "TITLE", kStr},
          {2, "ALPHA"},
          {3, "VISIBLE"},
          {4, "X"},
          {5, "Y"},
          {6, "ZORDER", kNum, kZeroToThree},
          {7, "WIDTH"},
          {8, "HEIGHT"},
          {9, "DISPLAYWIDTH"},
          {10, "DISPLAYHEIGHT"},
          {11, "FOREGROUND"},
          {12, "MAXBOX"},
          {13, "FULLSCREEN"},
          {14, "MINIMIZE", kNum, kZeroToTwo},
          {15, "MAXIMIZE"},
          {16, "MAXALLOWED"},
          {17, "MINALLOWED"},
          {18, "CLOSEMODE", kNum, kZeroToThree},
          {19, "FLASHTIME"},
          {20, "FLASHCOUNT"},
          {21, "LAYER", kStr},
          {22, "MENU", kStr},
          {23, "SHAPE", kStr},
          {24, "CLICKMASK", kStr},
          {25, "RESIZABLE"}});
  // WINDOWSHOW shares SCREEN's window-number check.
  Define(t, CommandId::WINDOWSHOW, "WINDOWSHOW", {{0, "WINDOW", kNum, kWindowNumber}});
  // Id 9 is left unnamed here: Y is 8 and WIDTH is 10.
  Define(t, CommandId::WINDOWINFO, "WINDOWINFO",
         {{0, "WINDOW", kNum, kWindowNumber},
          {1, "VAR"},
          {2, "EXIST"},
          {3, "ALPHA"},
          {4, "VISIBLE"},
          {5, "ACTIVE"},
          {6, "TITLE"},
          {7, "X"},
          {8, "Y"},
          {10, "WIDTH"},
          {11, "HEIGHT"},
          {12, "CLIENTWIDTH"},
          {13, "CLIENTHEIGHT"},
          {14, "MONITOR"},
          {15, "FULLSCREEN"},
          {16, "MAXIMIZED"},
          {17, "MINIMIZED"}});
  // Each member of the CLOCK series, starting at id 4, gets code 3, so it accepts only 0 or 1 on
  // the low 32 bits.
  Define(t, CommandId::SCREENMODE, "SCREENMODE",
         Join({{{0, "NOSCREENSAVER"}, {1, "RUNINACTIVE"}, {2, "WIDTH"}, {3, "HEIGHT"}},
               Series("CLOCK", 1, 4, 4, kNum, kZeroOne)}));
  // INPUTMODE's three arguments carry no range checks.
  Define(t, CommandId::INPUTMODE, "INPUTMODE", {{0, "KEYBOARD"}, {1, "JOYSTICK"}, {2, "MOUSE"}});
}

void DefineMenuCommands(Table& t) {
  // Only NAME and CAPTION are given kStr here; the remaining ids use Define's defaults.
  Define(t, CommandId::MENUITEM, "MENUITEM",
         {{0, "NAME", kStr},
          {1, "CAPTION", kStr},
          {2, "ORDER"},
          {3, "VISIBLE"},
          {4, "ENABLE"},
          {5, "CHECK"},
          {6, "ID"}});
  // MENU and MENUDEL identify the menu by a string NAME at id 0.
  Define(t, CommandId::MENU, "MENU", {{0, "NAME", kStr}, {1, "SHOW"}});
  Define(t, CommandId::MENUDEL, "MENUDEL", {{0, "NAME", kStr}});
  // Here NAME sits at id 1, after VAR, rather than at id 0 as in the other menu commands.
  Define(t, CommandId::MENUINFO, "MENUINFO",
         {{0, "VAR"},
          {1, "NAME", kStr},
          {2, "CAPTION"},
          {3, "EXIST"},
          {4, "ORDER"},
          {5, "VISIBLE"},
          {6, "ENABLE"},
          {7, "CHECK"},
          {8, "ID"}});
  Define(t, CommandId::TRAYICON, "TRAYICON",
         {{0, "SHOW"}, {1, "TIP", kStr}, {2, "LAYER", kStr}, {3, "MENU", kStr}});
  // MODE's code 4 restricts it to 0..2.
  Define(t, CommandId::CURSOR, "CURSOR",
         {{0, "MODE", kNum, kZeroToTwo},
          {1, "DELAY"},
          {2, "SHOWONMOVE"},
          {3, "SHOWONCLICK"},
          {4, "SHOWONWHEEL"},
          {5, "X"},
          {6, "Y"},
          {7, "SHAPE"},
          {8, "HOTX"},
          {9, "HOTY"},
          {10, "LAYER", kStr}});
}

void DefineOsCommands(Table& t) {
  Define(t, CommandId::CLIPSET, "CLIPSET", {{0, "SET"}, {1, "TEXT", kStr}});
  Define(t, CommandId::CLIPGET, "CLIPGET", {{0, "GET"}, {1, "VAR"}});
  // Ids 2..8 and 12 are unnamed. DEFBUTTON's code 6 allows 1..3, so 0 fails with 101000 naming 1
  // and 3.
  Define(t, CommandId::INPUTBOX, "INPUTBOX",
         {{0, "CAPTION", kStr},
          {1, "TEXT", kStr},
          {9, "DEFAULT", kStr},
          {10, "STRVAR"},
          {11, "INTVAR"},
          {13, "OKCANCEL"},
          {14, "YESNO"},
          {15, "YESNOCANCEL"},
          {16, "INPUT"},
          {17, "MAXLENGTH"},
          {18, "DEFBUTTON", kNum, kOneToThree},
          {19, "ICON"},
          {20, "SKIP"}});
  // REGISTRY takes KEY and VALUE as strings and reports through VAR.
  Define(t, CommandId::REGISTRY, "REGISTRY", {{0, "KEY", kStr}, {1, "VALUE", kStr}, {2, "VAR"}});
  // WINCTRL takes FILE as its only string argument.
  Define(t, CommandId::WINCTRL, "WINCTRL",
         {{0, "FILE", kStr},
          {1, "SHOW"},
          {2, "X"},
          {3, "Y"},
          {4, "WIDTH"},
          {5, "HEIGHT"},
          {6, "USERVALUE"}});
  // WINCTRLDEL is defined with no argument list.
  Define(t, CommandId::WINCTRLDEL, "WINCTRLDEL");
  // WINCTRLSET's ids 0..9 are all named, with no kStr arguments.
  Define(t, CommandId::WINCTRLSET, "WINCTRLSET",
         {{0, "PLAYING"},
          {1, "ROOTVAR"},
          {2, "X"},
          {3, "Y"},
          {4, "WIDTH"},
          {5, "HEIGHT"},
          {6, "FRAME"},
          {7, "USERVALUE"},
          {8, "FRAMECOUNT"},
          {9, "VAR"}});
}

}  // namespace

// DefineErrorMode builds its keywords from the names already in the table, so it must run after
// this function has written these commands.
void DefineSystemCommands(Table& t) {
  DefineFileCommands(t);
  DefineSaveCommands(t);
  DefineWindowCommands(t);
  DefineMenuCommands(t);
  DefineOsCommands(t);
  // The frame pacing divides by the rate, so a rate of 0 (or one whose low 32 bits are 0)
  // must never reach it.
  Define(t, CommandId::FRAMERATE, "FRAMERATE", {{0, "RATE", kNum, kOneTo1024}, {1, "SKIP"}});
  // Integer inputs 2..5 name variable elements whose current values the command reads.
  Define(t, CommandId::DEBUG, "DEBUG",
         Join({{{0, "FUNC"}, {1, "VAR"}},
               Series("IN", 1, 4, 2, kNum),
               {{22, "TEXTA", kStr}, {23, "TEXTB", kStr}, {24, "TEXTC", kStr}}}));
}

}  // namespace corvane::script::catalog
