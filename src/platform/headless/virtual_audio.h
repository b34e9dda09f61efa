// The headless backend's audio device. It has no output: it renders on the sound thread, in
// RenderDue, exactly floor(T x 44100 / 1000) frames by virtual millisecond T (counted from the
// clock's zero, starting with the frame due when the device opened), with no latency, and
// copies them to the capture file when one is set. So a run's recorded sound is the same every
// time, sample for sample in step with the virtual clock.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/audio.h"
#include "platform/headless/virtual_clock.h"

namespace corvane::platform {

class VirtualAudioDevice : public AudioDevice {
 public:
  explicit VirtualAudioDevice(VirtualClock& clock) : clock_(clock) {}

  AudioOpenResult Open(AudioRender render, void* context) override;
  void Close() override;
  void LockRender() override { render_mutex_.lock(); }
  void UnlockRender() override { render_mutex_.unlock(); }
  void BeginPassTiming() override { clock_.BeginPaced(); }
  void WaitBetweenPasses(uint32_t ms) override { clock_.WaitPaced(ms); }
  void EndPassTiming() override { clock_.EndPaced(); }
  void RenderDue() override;
  bool RunPassNow() override {
    clock_.RunPacedNow();
    return true;
  }

  // Frames rendered since the device opened (tests).
  uint64_t FramesRendered() const { return rendered_ - first_frame_; }

  static uint64_t FrameAt(uint64_t ms) { return ms * kAudioRate / 1000; }

 private:
  VirtualClock& clock_;
  std::mutex render_mutex_;
  AudioRender render_ = nullptr;
  void* context_ = nullptr;
  uint64_t first_frame_ = 0;
  uint64_t rendered_ = 0;  // absolute frame number of the next frame to render
};

}  // namespace corvane::platform
