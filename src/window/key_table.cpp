// The key table and the numbers that look into it: the counter by key-table index (144), the
// last key and mouse button (145, 146), and per named key and per joystick the counter
// (147..280), the press count (281..414) and the key-table index (415..547).
//
// Joystick numbers take the joystick j as their element; the button numbers take 32j + b.
#include "window/key_table.h"

#include "script/format/command_defs.h"
#include "script/vm/command_api.h"

namespace corvane::window {
namespace {

constexpr int32_t kCounterByIndex = 144, kLastKey = 145, kLastMouseButton = 146;
// Each of the three groups: 129 or 128 named keys, 4 joystick directions, joystick buttons.
constexpr int32_t kFirstCounter = 147, kCounterDirections = 276, kCounterButtons = 280;
constexpr int32_t kFirstPressCount = 281, kPressDirections = 410, kPressButtons = 414;
constexpr int32_t kFirstIndex = 415, kIndexDirections = 543, kIndexButtons = 547;
constexpr int kFirstButtonOffset = 4;  // buttons follow the four directions of a joystick

struct KeyState {
  KeyTableEntry entries[kKeyTableSize];
  uint32_t last_key = 0;
  uint32_t last_mouse_button = 0;
};

KeyState g_keys;

// The key-table index a number of one group addresses at an element, or -1 when it addresses
// none. first/directions/buttons are the group's numbers.
int64_t KeyIndexOf(int32_t number, int64_t element, int32_t first, int32_t directions,
                   int32_t buttons) {
  if (number < directions) {
    // Named key k: its index is byte k of the named-key table.
    return script::NamedKeySlot(script::kFirstNamedKeyVariable + (number - first));
  }
  if (number < buttons) {
    if (element < 0 || element >= kJoystickCount) return -1;
    return kFirstJoystickIndex + kJoystickStride * element + (number - directions);
  }
  if (element < 0 || element >= int64_t{kJoystickCount} * kJoystickButtons) return -1;
  return kFirstJoystickIndex + kFirstButtonOffset + kJoystickStride * (element / kJoystickButtons) +
         element % kJoystickButtons;
}

KeyTableEntry* CounterEntry(int32_t number, int64_t element) {
  if (number == kCounterByIndex) return element >= 1 ? KeyTableAt(element) : nullptr;
  return KeyTableAt(
      KeyIndexOf(number, element, kFirstCounter, kCounterDirections, kCounterButtons));
}

KeyTableEntry* PressCountEntry(int32_t number, int64_t element) {
  return KeyTableAt(KeyIndexOf(number, element, kFirstPressCount, kPressDirections, kPressButtons));
}

int64_t ReadCounter(int32_t number, int64_t element) {
  const KeyTableEntry* entry = CounterEntry(number, element);
  return entry ? entry->counter : 0;
}

vm::SystemWriteResult WriteCounter(int32_t number, int64_t element, const vm::SystemValue& value,
                                   int32_t) {
  AssignKeyCounter(CounterEntry(number, element), value.integer);
  return vm::SystemWriteResult::kDone;
}

int64_t ReadPressCount(int32_t number, int64_t element) {
  const KeyTableEntry* entry = PressCountEntry(number, element);
  return entry ? entry->press_count : 0;
}

vm::SystemWriteResult WritePressCount(int32_t number, int64_t element, const vm::SystemValue& value,
                                      int32_t) {
  if (KeyTableEntry* entry = PressCountEntry(number, element)) entry->press_count = value.integer;
  return vm::SystemWriteResult::kDone;
}

int64_t ReadKeyIndex(int32_t number, int64_t element) {
  const int64_t index = KeyIndexOf(number, element, kFirstIndex, kIndexDirections, kIndexButtons);
  return index < 0 ? 0 : index;
}

int64_t ReadLastInput(int32_t number, int64_t) {
  return number == kLastKey ? g_keys.last_key : g_keys.last_mouse_button;
}

// The operator is ignored: "+=" stores the value itself.
vm::SystemWriteResult WriteLastInput(int32_t number, int64_t, const vm::SystemValue& value,
                                     int32_t) {
  (number == kLastKey ? g_keys.last_key : g_keys.last_mouse_button) =
      static_cast<uint32_t>(value.integer);
  return vm::SystemWriteResult::kDone;
}

}  // namespace

KeyTableEntry* KeyTableAt(int64_t index) {
  return (index >= 0 && index < kKeyTableSize) ? &g_keys.entries[index] : nullptr;
}

void AssignKeyCounter(KeyTableEntry* entry, int64_t value) {
  if (!entry) return;
  if (entry->mode != kKeyUp) {
    entry->counter = value > 0 ? value : 0;
  } else {
    entry->counter = value < 0 ? value : 0;
  }
}

uint32_t& LastKey() {
  return g_keys.last_key;
}
uint32_t& LastMouseButton() {
  return g_keys.last_mouse_button;
}

void RegisterKeyTableVariables() {
  g_keys = KeyState{};
  vm::BindSystemIntegers(kCounterByIndex, kCounterByIndex, ReadCounter, WriteCounter);
  vm::BindSystemIntegers(kLastKey, kLastMouseButton, ReadLastInput, WriteLastInput);
  vm::BindSystemIntegers(kFirstCounter, kCounterButtons, ReadCounter, WriteCounter);
  vm::BindSystemIntegers(kFirstPressCount, kPressButtons, ReadPressCount, WritePressCount);
  vm::BindSystemIntegers(kFirstIndex, kIndexButtons, ReadKeyIndex);
}

}  // namespace corvane::window
