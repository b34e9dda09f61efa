// How a sound's settings become what the player hears: levels in hundredths of a decibel, the
// pan rule, the frequency rule, and the per-channel gains the mixer multiplies by.
#pragma once
#include <cstdint>

namespace corvane::sound {

constexpr int32_t kSilenceCentibels = -10000;

// Level v (0..256) in hundredths of a decibel: -10000 for 0, else trunc(4000 x log10(v / 256))
// clamped to -10000..0 (128 gives -1204).
int32_t LevelToCentibels(int64_t level);

// Pan 0..512 (256 centre; anything else counts as centre) in hundredths of a decibel: negative
// attenuates the right channel, positive the left. 0 gives -10000, 512 gives +10000.
int32_t PanToCentibels(int64_t pan);

// The playback rate for frequency f (0..512, anything else counts as 256) of a sound whose own
// rate is rate: rate + trunc((f - 256) x trunc(rate / 2) / 256).
uint32_t PlaybackRate(uint32_t rate, int64_t frequency);

// Gain in 1/65536 units for an attenuation in hundredths of a decibel: 65536 at 0, 0 at -10000
// or below.
int32_t CentibelsToGain(int32_t centibels);

struct ChannelGains {
  int32_t left = 0;
  int32_t right = 0;
};

// The gains for a level and a pan: the level's attenuation on both channels, the pan's only on
// the far one.
ChannelGains GainsFor(int64_t level, int64_t pan);

}  // namespace corvane::sound
