// Frame pacing: waits until the next frame is due and decides whether the next frame skips its
// drawing. Frame lengths are kept in 16.16 fixed point so that rates that do not divide 1000 keep
// their long-run rate exactly (60 frames per second alternate 16 and 17 ms frames).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace corvane::engine {

class FramePacer {
 public:
  // Starts measuring from now with an empty fraction.
  void Reset(uint32_t now_ms);
  // Back to 60 frames per second with skipping allowed, outside game-thread mode.
  void ResetToDefaults();

  // Ends a frame: sleeps until it is due. Returns true when the next frame is to skip its drawing
  // (it was late by at least three frame lengths and skipping is allowed).
  bool Pace(platform::Platform& platform);

  void SetFrameRate(int32_t frames_per_second) { frame_rate_ = frames_per_second; }
  void SetFrameSkipAllowed(int32_t allowed) { frame_skip_allowed_ = allowed; }
  int32_t frame_rate() const { return frame_rate_; }
  int32_t frame_skip_allowed() const { return frame_skip_allowed_; }
  uint32_t last_frame_time() const { return last_frame_time_; }

  // Game-thread mode: the main thread may serve events only while the game thread is inside the
  // wait (InWait); it marks itself busy meanwhile, and the wait does not end while it is.
  void SetGameThreadMode(bool on) { game_thread_mode_ = on; }
  bool InWait() const { return in_wait_.load(); }
  void SetWindowBusy(bool busy) { window_busy_.store(busy); }

 private:
  int32_t frame_rate_ = 60;
  int32_t frame_skip_allowed_ = 1;
  uint16_t fraction_ = 0;
  uint32_t last_frame_time_ = 0;
  bool game_thread_mode_ = false;
  std::atomic<bool> in_wait_{false};
  std::atomic<bool> window_busy_{false};
};

// The pacer of the running program (FRAMERATE sets its rate).
FramePacer& Pacer();

}  // namespace corvane::engine
