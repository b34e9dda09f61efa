// The SDL2 backend: the real main window, events, the millisecond clock and message boxes. Only
// this backend's sources include SDL.
#pragma once
#include <memory>
#include <string>

#include "platform/platform.h"

namespace corvane::platform {

// Opens the display. Returns nullptr and the reason in why_not when no display can be opened.
// The backend ends SDL when it is destroyed.
std::unique_ptr<Platform> OpenSdlPlatform(std::string* why_not);

}  // namespace corvane::platform
