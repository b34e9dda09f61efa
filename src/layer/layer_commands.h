// The layer commands CG (create and change), CGDEL (delete) and CGINFO (query), and the current
// layer path (system variable 128). The engine's wiring calls RegisterLayerCommands at start-up
// and after every reset.
#pragma once
#include <cstdint>

namespace corvane::layer {

// Binds CG, CGDEL and CGINFO and system variable 128, and sets the layer path back to "W0".
void RegisterLayerCommands();

// The handlers (each fetches its own arguments; 0 to go on, -1 after an error was reported).
int8_t CmdCg();
int8_t CmdCgDel();
int8_t CmdCgInfo();

// Where CGINFO's window selectors take a coordinate the script leaves out: the mouse position in
// window `window`'s client area. Until the input code sets a source, the position is 0, 0.
struct WindowPoint {
  int64_t x = 0;
  int64_t y = 0;
};
using MousePositionSource = WindowPoint (*)(int window);
void SetMousePositionSource(MousePositionSource source);

}  // namespace corvane::layer
