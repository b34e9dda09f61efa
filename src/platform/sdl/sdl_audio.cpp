/*
 * Plays the engine's sound through SDL's default output device. Open starts SDL's audio subsystem,
 * opens a device whose callback calls the supplied render function with its context, and then
 * unpauses it. The callback runs on SDL's audio thread, and LockRender/UnlockRender hold it off
 * while the engine changes shared state. Close releases the device and then the subsystem; both
 * Open and the destructor call it.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/sdl/leak_check_pause.h"

namespace corvane::platform {
namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override { Close(); }

  AudioOpenResult Open(AudioRender render, void* context) override {
    // Releases any earlier device and subsystem, so calling Open again starts from nothing.
    Close();
    LeakCheckPause pause;
    // Stored before the device opens, because the callback may run as soon as the device is
    // unpaused.
    render_ = render;
    context_ = context;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioOpenResult::kNoDriver;
    subsystem_started_ = true;
    if (SDL_GetNumAudioDevices(0) == 0 && SDL_GetCurrentAudioDriver() == nullptr) {
      return AudioOpenResult::kNoDriver;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kAudioRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kAudioChannels);
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With allowed_changes 0, SDL converts to the requested format itself. The callback therefore
    // always sees the want spec, and have is never read.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return AudioOpenResult::kDeviceBusy;
    SDL_PauseAudioDevice(device_, 0);
    return AudioOpenResult::kOk;
  }

  void Close() override {
    LeakCheckPause pause;
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    // The flag makes sure Close quits the subsystem only when Open actually started it.
    if (subsystem_started_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem_started_ = false;
    }
  }

  void LockRender() override {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  void UnlockRender() override {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }
  void WaitBetweenPasses(uint32_t ms) override { SDL_Delay(ms); }

 private:
  static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    auto* frames = reinterpret_cast<int16_t*>(stream);
    // Frames per call are the byte count divided by 2 bytes per sample times the channel count.
    // For example, 4096 bytes in stereo give 1024 frames.
    const uint32_t count = static_cast<uint32_t>(len) / (2 * kAudioChannels);
    self->render_(self->context_, frames, count);
    self->capture_.Append(frames, count);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_started_ = false;
  AudioRender render_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSdlAudioDevice() {
  return std::make_unique<SdlAudioDevice>();
}

}  // namespace corvane::platform
