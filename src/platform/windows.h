// The game windows 0..3 on the port layer: what creating one asks for, what a query answers,
// and the display modes full screen may choose from. Platform's GameWindow* calls take these.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane::platform {

struct GameWindowParams {
  std::string title;  // code page 932
  Size client;
  Point position;
  bool caption = true;
  bool resizable = false;
  bool layered = false;  // translucent windows
};

struct GameWindowFacts {
  bool exists = false;
  bool visible = false;
  bool active = false;
  bool minimised = false;
  bool maximised = false;
  Point position;  // outer top-left corner on the desktop
  Size client;
  int monitor = 0;
};

// Z-order requests: the top of the normal band, the topmost band, the bottom, directly behind
// window 0.
enum class ZOrder { kTop = 0, kTopmost = 1, kBottom = 2, kBehindMain = 3 };
enum class WindowShowChange { kMinimise, kMinimiseAndHide, kMaximise, kRestore, kRaise };

struct DisplayMode {
  Size size;
  int bits_per_pixel = 32;
  bool operator==(const DisplayMode&) const = default;
};

}  // namespace corvane::platform
