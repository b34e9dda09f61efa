// The display state of the main window: the monitor it is on, the size it is shown at (its
// client size, or the full-screen resolution), and the presentation buffer the composed picture
// is scaled into before it is shown, with its placement and offset inside the client area.
// Input mapping undoes the same scale and offset.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace corvane::window {

// How the buffer sits in the display: 0 unscaled, 1 fitted to the width (bars above and below),
// 2 fitted to the height (bars left and right), 3 stretched.
constexpr int kPlacementUnscaled = 0, kPlacementFitWidth = 1, kPlacementFitHeight = 2,
              kPlacementStretched = 3;
// Scaling codes of the settings: 1 fit with bars (the default), 2 fill with the overflow cut,
// 3 stretch, 0 unscaled.
constexpr int kDefaultScalingCode = 1;
constexpr int32_t kMaxBufferWidth = 8192;

struct BufferLayout {
  platform::Size size;
  int placement = kPlacementUnscaled;
  bool operator==(const BufferLayout&) const = default;
};

// The buffer for a display of `target` pixels showing a design of `design` pixels on a monitor
// of `monitor` pixels, by scaling code; `current` for an unknown code or a design without area.
BufferLayout BufferLayoutFor(int scaling_code, platform::Size target, platform::Size design,
                             platform::Size monitor, const BufferLayout& current);

struct DisplayState {
  platform::Size design;   // the main window's design size
  platform::Size monitor;  // the monitor that holds the main window
  platform::Size display;  // client size, or the full-screen resolution
  BufferLayout buffer;
  platform::Size saved_display;  // taken when leaving windowed mode
  BufferLayout saved_buffer;
  bool full_screen = false;
  bool maximised = false;
  bool restore_pending = false;
  int scaling_code = kDefaultScalingCode;
  // Settings: keep the screen saver away, change the resolution in full screen, and the colour
  // depth full screen asks for.
  bool suppress_screen_saver = false;
  bool change_resolution = false;
  int wanted_bits_per_pixel = 32;
};

DisplayState& Display();

// Where the buffer's top-left corner lies in the main window's client area: 0, 0 in plain
// windowed mode, else half the difference of display and buffer (toward zero).
platform::Point PresentationOffset();

// Sets the buffer for the display size `target` by the scaling code (code 1 while maximised in
// windowed mode) and hands it to the presenter. False after a buffer wider than 8192 was
// reported (the message and error 100010); the buffer is then unchanged.
bool LayOutBufferFor(platform::Size target);
// Display and buffer take the size `size` 1:1 (plain windowed mode) and go to the presenter.
bool SetWindowedDisplay(platform::Size size);

// Re-reads the display's depth and size for system variables 114..116.
void RefreshDisplayFacts();

// Start-up: the design size, the scaling code and the window's client size.
void InitialiseDisplay(platform::Size design, platform::Size client, int scaling_code);

}  // namespace corvane::window
