// Maps SDL scancodes to the Windows virtual-key codes that scripts were written for.
#pragma once
#include <cstdint>

namespace corvane::platform {

// 0 for a key without a virtual-key code.
uint32_t VirtualKeyForScancode(int scancode);
// VK_LSHIFT..VK_RMENU for the left and right shift, control and alt keys; 0 for other keys.
uint32_t SideVirtualKeyForScancode(int scancode);

}  // namespace corvane::platform
