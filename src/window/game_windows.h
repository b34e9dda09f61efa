// The four game windows: their records, the window commands SCREEN, WINDOWSHOW and WINDOWINFO,
// what the close box does, and window 0's switch to full screen and back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace corvane::window {

constexpr int kGameWindowCount = 4;
// What the close box does: notify the script, ask, quit, close this window only.
constexpr int kCloseNotifies = 0, kCloseAsks = 1, kCloseQuits = 2, kCloseThisWindow = 3;

struct GameWindow {
  int number = 0;
  bool created = false;
  int x = 0, y = 0;
  int width = 128, height = 128;  // design client size
  int alpha = 256;                // 256: not set
  bool visible = true;
  int close_mode = kCloseAsks;
  bool maximise_allowed = false;
  bool minimise_allowed = true;
  std::string title;       // code page 932; a blank title is a single space
  std::string menu_name;   // the menu shown in the window
  std::string click_mask;  // the click-mask layer (window 0)
};

GameWindow& GameWindowRecord(int window);
// The design size of a window (window 0's from the display state).
platform::Size DesignSizeOf(int window);

// Start-up: window 0's record after the main window was created.
void InitialiseMainWindowRecord(const std::string& title, platform::Size design);

// The player asked to close `window`. Follows the close mode; true when the program is to end.
bool HandleCloseRequest(int window);

// Window 0 to full screen (true) or back; false when the switch failed (reported).
bool SwitchFullScreen(bool on);

// The main window's client size changed (the player dragged its frame, or a mode switch):
// windowed mode fits it to the design aspect; maximised mode lays the buffer out anew.
void HandleMainWindowResized(platform::Size client);

// The client size window 0 takes in windowed mode for a wanted client size: the design aspect,
// the side that gives the larger client deciding, within the monitor.
platform::Size FitToDesignAspect(platform::Size client, platform::Size design,
                                 platform::Size monitor);

// Minimise and maximise of a window by the player: the requests scripts read (117, 118).
void HandleWindowShowEvent(const platform::Event& event);

// Binds SCREEN, WINDOWSHOW, WINDOWINFO and SCREENMODE and resets the records of windows 1..3.
void RegisterWindowCommands();

}  // namespace corvane::window
