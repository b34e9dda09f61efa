// The mixer: every sound that has an output buffer is a voice, fed by the sound thread through a
// single-producer, single-consumer ring of stereo 16-bit frames at the sound's own rate, and
// read by the device's render function, which resamples it to the output rate, applies the
// voice's channel gains and sums all voices with saturation. The render function takes no lock
// and allocates nothing; a voice whose ring runs dry plays silence without advancing.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace corvane::platform {
class AudioDevice;
}

namespace corvane::sound {

// One stereo frame packed as left | right << 16 (both signed 16-bit).
using PackedFrame = uint32_t;

inline PackedFrame PackFrame(int16_t left, int16_t right) {
  return static_cast<uint16_t>(left) | static_cast<uint32_t>(static_cast<uint16_t>(right)) << 16;
}
inline int16_t LeftOf(PackedFrame f) {
  return static_cast<int16_t>(f & 0xFFFF);
}
inline int16_t RightOf(PackedFrame f) {
  return static_cast<int16_t>(f >> 16);
}

class Voice {
 public:
  // capacity_frames is rounded up to a power of two.
  explicit Voice(uint32_t capacity_frames);

  // --- Producer side (sound thread) ---
  uint32_t FreeFrames() const;
  // Appends up to n frames; returns how many fitted.
  uint32_t Push(const PackedFrame* frames, uint32_t n);
  // Source frames the render function has consumed since the voice was made.
  uint64_t Consumed() const { return read_.load(std::memory_order_acquire); }
  // The frame under the play position: the next to play, the last played when none waits, or
  // silence before anything was pushed.
  bool FrameAtPlayPosition(PackedFrame* out) const;

  // Settings the render function reads: gains in 1/65536, rate of the source frames, playing.
  void SetGains(int32_t left, int32_t right) {
    gain_left_.store(left, std::memory_order_relaxed);
    gain_right_.store(right, std::memory_order_relaxed);
  }
  void SetSourceRate(uint32_t rate);
  void SetPlaying(bool playing) { playing_.store(playing, std::memory_order_release); }
  bool Playing() const { return playing_.load(std::memory_order_acquire); }

  // --- Consumer side (render function) ---
  // Adds this voice's contribution to frames accumulators (left, right interleaved).
  void MixInto(int32_t* accumulators, uint32_t frames);

 private:
  std::unique_ptr<PackedFrame[]> ring_;
  uint32_t mask_;
  std::atomic<uint64_t> write_{0};
  std::atomic<uint64_t> read_{0};
  uint32_t phase_ = 0;  // fraction of a source frame, 1/2^32 units (render side only)
  std::atomic<int32_t> gain_left_{0};
  std::atomic<int32_t> gain_right_{0};
  std::atomic<uint64_t> step_{uint64_t(1) << 32};  // source frames per output frame, 32.32
  std::atomic<bool> playing_{false};
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 256;

  // Voices are attached to and detached from the device's render function while the device's
  // render lock is held (device may be nullptr: no output, nothing to exclude).
  void SetDevice(platform::AudioDevice* device) { device_ = device; }
  // False when every slot is taken.
  bool Attach(Voice* voice);
  void Detach(Voice* voice);
  int ActiveVoices() const;

  // The render function the device calls.
  static void Render(void* mixer, int16_t* interleaved, uint32_t frames);
  void Mix(int16_t* interleaved, uint32_t frames);

 private:
  platform::AudioDevice* device_ = nullptr;
  std::atomic<Voice*> slots_[kMaxVoices] = {};
  int32_t accumulators_[2 * 4096] = {};
};

}  // namespace corvane::sound
