// The input snapshot a backend hands to the engine once per frame: the down state of the 256
// virtual keys (mouse buttons included, as Windows numbers them), the cursor in each game
// window's client coordinates, which window is active, and up to 16 joysticks.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace corvane::platform {

constexpr int kVirtualKeyCount = 256;
constexpr int kMaxGameWindows = 4;
constexpr int kMaxJoysticks = 16;
constexpr int kMaxJoystickButtons = 32;

// Virtual-key codes of the mouse buttons in the key states.
constexpr int kVkLeftButton = 0x01, kVkRightButton = 0x02, kVkMiddleButton = 0x04;
constexpr int kVkExtraButton1 = 0x05, kVkExtraButton2 = 0x06;
constexpr uint8_t kKeyDownBit = 0x80;

// Axes run 0..65535 with 32767 at rest; bit b of `buttons` is button b.
constexpr uint16_t kAxisCentre = 32767;
struct JoystickState {
  bool present = false;  // a device sits in this slot
  bool read_ok = false;  // its state could be read this time
  uint16_t x = kAxisCentre;
  uint16_t y = kAxisCentre;
  uint32_t buttons = 0;
};

struct InputSnapshot {
  uint8_t keys[kVirtualKeyCount] = {};  // bit 7 set = down
  bool window_exists[kMaxGameWindows] = {};
  bool window_active[kMaxGameWindows] = {};
  bool window_minimised[kMaxGameWindows] = {};
  Point cursor[kMaxGameWindows];  // client coordinates of each window
  JoystickState joysticks[kMaxJoysticks];
};

// An axis value as scripts' input files and controllers give it (-32768..32767, 0 at rest) on
// the 0..65535 scale with the rest at 32767.
inline uint16_t AxisFromSigned(int value) {
  const int shifted = value + kAxisCentre;
  return static_cast<uint16_t>(shifted < 0 ? 0 : shifted > 65535 ? 65535 : shifted);
}

}  // namespace corvane::platform
