/*
 * Drives the headless audio device: Open starts rendering at the frame due now, and RenderDue,
 * under the mutex LockRender takes, feeds every newly due frame through the callback into the
 * capture.
 */
#include "platform/headless/virtual_audio.h"

#include <algorithm>

namespace corvane::platform {

AudioOpenResult VirtualAudioDevice::Open(AudioRender render, void* context) {
  std::lock_guard<std::mutex> lock(render_mutex_);
  render_ = render;
  context_ = context;
  first_frame_ = rendered_ = FrameAt(clock_.Now64());
  return AudioOpenResult::kOk;
}

void VirtualAudioDevice::Close() {
  std::lock_guard<std::mutex> lock(render_mutex_);
  render_ = nullptr;
  context_ = nullptr;
}

void VirtualAudioDevice::RenderDue() {
  std::lock_guard<std::mutex> lock(render_mutex_);
  if (!render_) return;
  const uint64_t due = FrameAt(clock_.Now64());
  int16_t frames[2 * 1024];
  while (rendered_ < due) {
    // At most 1024 frames per call, the stereo buffer's size: 2500 due frames go as 1024, 1024,
    // 452.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - rendered_, 1024));
    render_(context_, frames, n);
    capture_.Append(frames, n);
    rendered_ += n;
  }
}

}  // namespace corvane::platform
