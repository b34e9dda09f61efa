// The key table that the input system fills every frame and scripts read through system
// variables 144..547: per key-table index the key's state, a counter of frames held or released
// and a press count, plus the last key and mouse button.
#pragma once
#include <cstdint>

namespace corvane::window {

// One entry per key-table index: the named keys' indices come from the named-key table of the
// command definitions; joystick j (0..15) has its four directions at 384 + 36j + d and its
// buttons at 388 + 36j + b. The input system fills the entries; scripts read them and may write
// counters and press counts.
constexpr int kKeyTableSize = 1056;
constexpr int kFirstJoystickIndex = 384;
constexpr int kJoystickStride = 36;
constexpr int kJoystickCount = 16;
constexpr int kJoystickButtons = 32;
constexpr uint8_t kKeyUp = 0;
constexpr uint8_t kKeyDown = 2;

struct KeyTableEntry {
  uint8_t mode = kKeyUp;    // kKeyUp or kKeyDown
  int64_t counter = 0;      // frames held (positive) or released (negative)
  int64_t press_count = 0;  // presses counted by the input system
};
// nullptr outside 0..kKeyTableSize-1.
KeyTableEntry* KeyTableAt(int64_t index);

// The counter rule of script assignments: a held key's counter takes only positive values, a
// released key's only negative ones; any value that contradicts the key's state clears it.
void AssignKeyCounter(KeyTableEntry* entry, int64_t value);

// The last key pressed (a virtual-key code) and the last mouse button.
uint32_t& LastKey();
uint32_t& LastMouseButton();

// Binds system variables 144..547 and clears the table (start-up and every reset).
void RegisterKeyTableVariables();

}  // namespace corvane::window
