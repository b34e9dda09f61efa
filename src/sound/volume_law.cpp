/*
 * Turns levels and pans into hundredths of a decibel and those into linear gains. GainsFor chains
 * LevelToCentibels, PanToCentibels and CentibelsToGain. Levels use 4000 per decade and gains 2000,
 * so level 128 at centre pan gives -1204 on both channels and a gain of about 16386, a quarter of
 * 65536.
 */
#include "sound/volume_law.h"

#include <algorithm>
#include <cmath>

namespace corvane::sound {

int32_t LevelToCentibels(int64_t level) {
  if (level <= 0) return kSilenceCentibels;
  const double cb = std::trunc(std::log10(static_cast<double>(level) / 256.0) * 4000.0);
  return static_cast<int32_t>(std::clamp(cb, -10000.0, 0.0));
}

int32_t PanToCentibels(int64_t pan) {
  if (pan < 0 || pan > 512) return 0;
  const int64_t m = pan <= 256 ? pan : 512 - pan;
  const int32_t d = LevelToCentibels(m);
  return pan <= 256 ? d : -d;
}

uint32_t PlaybackRate(uint32_t rate, int64_t frequency) {
  if (frequency < 0 || frequency > 512) frequency = 256;
  const int64_t half = rate / 2;
  // Frequency moves the rate by up to half of itself either way: with rate 44100, frequency 512
  // gives 44100 + 22050 = 66150, and 0 gives 22050.
  return static_cast<uint32_t>(int64_t(rate) + (frequency - 256) * half / 256);
}

int32_t CentibelsToGain(int32_t centibels) {
  if (centibels <= kSilenceCentibels) return 0;
  if (centibels >= 0) return 65536;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, centibels / 2000.0)));
}

ChannelGains GainsFor(int64_t level, int64_t pan) {
  const int32_t volume = LevelToCentibels(level);
  const int32_t p = PanToCentibels(pan);
  const int32_t left = std::max(volume + (p > 0 ? -p : 0), kSilenceCentibels);
  const int32_t right = std::max(volume + (p < 0 ? p : 0), kSilenceCentibels);
  return {CentibelsToGain(left), CentibelsToGain(right)};
}

}  // namespace corvane::sound
