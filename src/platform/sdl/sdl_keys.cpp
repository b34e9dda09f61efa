/*
 * Turns SDL scancodes into Windows virtual-key codes. Letters, digits, function keys and keypad
 * digits are computed from their contiguous scancode runs, and the remaining keys come from a
 * table searched in order. A second table gives separate left and right codes for shift, control
 * and alt. An input snapshot can then mark both the shared code and the side code for one physical
 * key.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

namespace corvane::platform {
namespace {

// One row of a lookup table. Several scancodes may share a code: return and keypad enter both give
// 0x0D.
struct KeyMapping {
  SDL_Scancode scancode;
  uint32_t virtual_key;
};

// Keys outside the letter, digit and function-key runs.
constexpr KeyMapping kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},  // the yen key
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2},  // the Japanese backslash key
};

// The left and right variants Windows also reports for the shift, control and alt keys.
constexpr KeyMapping kSideKeys[] = {
    {SDL_SCANCODE_LSHIFT, 0xA0}, {SDL_SCANCODE_RSHIFT, 0xA1}, {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_RCTRL, 0xA3},  {SDL_SCANCODE_LALT, 0xA4},   {SDL_SCANCODE_RALT, 0xA5},
};

}  // namespace

// Returns 0 for any scancode outside the runs and the table; Translate drops key events with that
// result.
uint32_t VirtualKeyForScancode(int scancode) {
  // SDL numbers A to Z consecutively, so SDL_SCANCODE_C gives 'A' + 2 = 'C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
  // SDL places 0 after 9 rather than before 1, so 1 to 9 form one run and 0 is handled on its own.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return '1' + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  // F1 to F12 give 0x70 to 0x7B, and F13 to F24 continue from 0x7C. So F3 gives 0x72 and F13 gives
  // 0x7C.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return 0x70 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    return 0x7C + static_cast<uint32_t>(scancode - SDL_SCANCODE_F13);
  // Keypad 1 to 9 give 0x61 to 0x69 and keypad 0 gives 0x60; for example, KP_5 gives 0x65.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return 0x61 + static_cast<uint32_t>(scancode - SDL_SCANCODE_KP_1);
  if (scancode == SDL_SCANCODE_KP_0) return 0x60;
  // Linear search; with about fifty entries, the cost per key is small.
  for (const KeyMapping& k : kKeys)
    if (k.scancode == scancode) return k.virtual_key;
  return 0;
}

// Only the six shift, control and alt scancodes match; every other key gives 0.
uint32_t SideVirtualKeyForScancode(int scancode) {
  for (const KeyMapping& k : kSideKeys)
    if (k.scancode == scancode) return k.virtual_key;
  return 0;
}

}  // namespace corvane::platform
