// Input sampling: once per frame the key table takes the state of the keyboard, the mouse and
// the joysticks. The main loop takes a snapshot from the platform before each frame step; the
// frame step then turns it into key counters. Window events between frames feed the last key,
// the last mouse button, the wheel, mouse movement and touch.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace corvane::window {

// The 117 keyboard keys the key table watches, in the order their counters are updated.
constexpr int kWatchedKeyCount = 117;
extern const uint8_t kWatchedKeys[kWatchedKeyCount];

struct InputSettings {
  bool keyboard = true;
  bool joystick = true;
  bool mouse = true;
};
InputSettings& CurrentInputSettings();

// Where the mouse is in one game window: client coordinates (design coordinates for window 0),
// outside the design area, and outside it even with the letterbox bars added.
struct WindowMouse {
  int32_t x = 0;
  int32_t y = 0;
  bool outside = true;
  bool far_outside = true;
};
const WindowMouse& MouseOf(int window);
int ActiveWindow();

// The counter rule of sampling: a key seen down counts its frames held from 1, a key seen up its
// frames released from -1; each press adds one to the press count.
void SampleKey(int index, bool down);

// Window events that feed the input state between frames (key down, mouse buttons, wheel,
// movement, touch). Called on the thread that serves window events.
void HandleInputEvent(const platform::Event& event);

// Takes the platform's input snapshot (main loop, before the frame step).
void TakeInputSnapshot(platform::Platform& platform);

// The frame step's input update: the snapshot becomes the mouse positions and the raw states,
// and the counters of mouse entries, keyboard and joysticks advance.
void UpdateInputState(platform::Platform& platform);

// Maps a point in design coordinates of window 0 to its client coordinates (the opposite of the
// mapping the snapshot applies); scripted input gives mouse positions this way.
platform::Point DesignToClient(platform::Point design);

// Binds INPUTMODE, the mouse system variables (133..142) and clears the input state.
void RegisterInputCommands();

}  // namespace corvane::window
