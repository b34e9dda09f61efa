// The SDL audio device: the default output at 44.1 kHz, stereo, signed 16-bit, pulled by SDL's
// audio callback, which only calls the engine's render function (and copies into the capture).
#pragma once
#include <memory>

#include "platform/audio.h"

namespace corvane::platform {

std::unique_ptr<AudioDevice> MakeSdlAudioDevice();

}  // namespace corvane::platform
