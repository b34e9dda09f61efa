#include "engine/frame_pacing.h"

#include "platform/thread.h"

namespace corvane::engine {
namespace {
// Lateness beyond this is taken for a pause (a dragged window, a debugger), not for slowness.
constexpr uint32_t kLatenessLimitMs = 250;
}  // namespace

void FramePacer::Reset(uint32_t now_ms) {
  fraction_ = 0;
  last_frame_time_ = now_ms;
}

void FramePacer::ResetToDefaults() {
  frame_rate_ = 60;
  frame_skip_allowed_ = 1;
  game_thread_mode_ = false;
  in_wait_.store(false);
  window_busy_.store(false);
  Reset(0);
}

bool FramePacer::Pace(platform::Platform& platform) {
  // A rate below 1 would divide by zero or give negative lengths; it paces as 1 frame a second.
  const uint32_t rate = frame_rate_ < 1 ? 1u : static_cast<uint32_t>(frame_rate_);
  const uint32_t step = (1000u * 65536u) / rate;
  uint32_t now = platform.TimeMs();
  const uint32_t sum = fraction_ + step;
  const uint32_t target = sum >> 16;
  fraction_ = static_cast<uint16_t>(sum & 0xFFFF);
  const uint32_t elapsed = now - last_frame_time_;

  in_wait_.store(true);
  bool skip = false;
  if (elapsed >= target) {
    uint32_t over = elapsed - target;
    if (over >= kLatenessLimitMs) over = 0;
    skip = over >= 3 * target && frame_skip_allowed_ != 0;
    last_frame_time_ = now + over;
  } else {
    platform.SleepMs(target - elapsed);
    last_frame_time_ += target;
  }
  // Leave the wait first, then wait for the main thread to finish serving events: with both
  // flags sequentially consistent, the main thread either sees that the wait has ended and does
  // not start, or this thread sees it busy and waits.
  in_wait_.store(false);
  if (game_thread_mode_) {
    while (window_busy_.load()) platform::YieldThread();
  }
  return skip;
}

FramePacer& Pacer() {
  static FramePacer pacer;
  return pacer;
}

}  // namespace corvane::engine
