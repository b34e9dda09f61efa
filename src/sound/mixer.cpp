/*
 * Implements the voice rings and the block-wise mixing loop. The sound thread pushes frames and
 * advances write_, while MixInto, on the render side, consumes them and advances read_; each
 * counter is stored by one side with release and loaded by the other with acquire. Attach and
 * Detach change slots under the device's render lock, so Mix sees a voice present or absent for a
 * whole callback. Mix zeroes its accumulators per block, lets every attached voice add into them,
 * then clamps to 16 bits.
 */
#include "sound/mixer.h"

#include <algorithm>

#include "platform/audio.h"

namespace corvane::sound {
namespace {

uint32_t RoundUpToPowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < (1u << 30)) p <<= 1;
  return p;
}

}  // namespace

Voice::Voice(uint32_t capacity_frames)
    : ring_(new PackedFrame[RoundUpToPowerOfTwo(std::max(capacity_frames, 2u))]()),
      mask_(RoundUpToPowerOfTwo(std::max(capacity_frames, 2u)) - 1) {}

uint32_t Voice::FreeFrames() const {
  // The 64-bit counters never wrap in practice, so write minus read is the number of queued
  // frames; e.g. capacity 4096 with 1000 queued leaves 3096.
  const uint64_t used =
      write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
  return static_cast<uint32_t>(mask_ + 1 - used);
}

uint32_t Voice::Push(const PackedFrame* frames, uint32_t n) {
  const uint64_t w = write_.load(std::memory_order_relaxed);
  n = std::min(n, FreeFrames());
  for (uint32_t i = 0; i < n; ++i) ring_[(w + i) & mask_] = frames[i];
  write_.store(w + n, std::memory_order_release);
  return n;
}

bool Voice::FrameAtPlayPosition(PackedFrame* out) const {
  const uint64_t r = read_.load(std::memory_order_acquire);
  const uint64_t w = write_.load(std::memory_order_acquire);
  if (r < w) {
    *out = ring_[r & mask_];
    return true;
  }
  // Nothing played yet: the buffer holds silence.
  *out = r == 0 ? PackFrame(0, 0) : ring_[(r - 1) & mask_];
  return true;
}

void Voice::SetSourceRate(uint32_t rate) {
  // A 32.32 step: a 22050 Hz source at a 44100 Hz output rate gives 2^31, half a source frame per
  // output frame.
  step_.store((uint64_t(rate) << 32) / platform::kAudioRate, std::memory_order_relaxed);
}

void Voice::MixInto(int32_t* acc, uint32_t frames) {
  if (!playing_.load(std::memory_order_acquire)) return;
  const int64_t gl = gain_left_.load(std::memory_order_relaxed);
  const int64_t gr = gain_right_.load(std::memory_order_relaxed);
  const uint64_t step = step_.load(std::memory_order_relaxed);
  uint64_t r = read_.load(std::memory_order_relaxed);
  const uint64_t w = write_.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < frames; ++i) {
    if (r >= w) break;  // starved: silence, and the position stays
    const PackedFrame f = ring_[r & mask_];
    int32_t left = LeftOf(f), right = RightOf(f);
    if (phase_ != 0 && r + 1 < w) {
      // Linear interpolation towards the next frame; an exact rate never takes this path.
      const PackedFrame g = ring_[(r + 1) & mask_];
      const int64_t t = phase_;
      left += static_cast<int32_t>(((int64_t(LeftOf(g)) - left) * t) >> 32);
      right += static_cast<int32_t>(((int64_t(RightOf(g)) - right) * t) >> 32);
    }
    // Gains are in 1/65536; adding 0x8000 rounds to nearest, e.g. sample 1000 at gain 32768
    // contributes 500.
    acc[2 * i] += static_cast<int32_t>((left * gl + 0x8000) >> 16);
    acc[2 * i + 1] += static_cast<int32_t>((right * gr + 0x8000) >> 16);
    // The fraction carries over in phase_ between calls while the integer part moves r; capping at
    // w keeps r from passing frames not yet written.
    const uint64_t advanced = uint64_t(phase_) + step;
    phase_ = static_cast<uint32_t>(advanced);
    r = std::min(r + (advanced >> 32), w);
  }
  read_.store(r, std::memory_order_release);
}

bool Mixer::Attach(Voice* voice) {
  if (device_) device_->LockRender();
  bool attached = false;
  for (auto& slot : slots_) {
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(voice, std::memory_order_release);
      attached = true;
      break;
    }
  }
  if (device_) device_->UnlockRender();
  return attached;
}

void Mixer::Detach(Voice* voice) {
  if (!voice) return;
  if (device_) device_->LockRender();
  // Every slot holding the voice is cleared, not only the first.
  for (auto& slot : slots_) {
    if (slot.load(std::memory_order_relaxed) == voice)
      slot.store(nullptr, std::memory_order_release);
  }
  if (device_) device_->UnlockRender();
}

int Mixer::ActiveVoices() const {
  int n = 0;
  for (const auto& slot : slots_)
    if (slot.load(std::memory_order_relaxed)) ++n;
  return n;
}

void Mixer::Render(void* mixer, int16_t* interleaved, uint32_t frames) {
  static_cast<Mixer*>(mixer)->Mix(interleaved, frames);
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
  // Half the accumulator length, since each frame takes two interleaved entries.
  constexpr uint32_t kBlock = sizeof(accumulators_) / sizeof(accumulators_[0]) / 2;
  while (frames > 0) {
    const uint32_t n = std::min(frames, kBlock);
    std::fill_n(accumulators_, 2 * n, 0);
    for (auto& slot : slots_) {
      if (Voice* v = slot.load(std::memory_order_acquire)) v->MixInto(accumulators_, n);
    }
    for (uint32_t i = 0; i < 2 * n; ++i)
      out[i] = static_cast<int16_t>(std::clamp(accumulators_[i], -32768, 32767));
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace corvane::sound
