// Encodes Ogg Vorbis files in memory for tests (libvorbisenc), so that no binary fixture is kept.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/ogg_vorbis_encoder.h"

namespace corvane::sound::testing {

// A sine of the given frequency, amplitude 0.5, `frames` frames at `rate`, one stream with the
// given serial number.
inline std::vector<uint8_t> EncodeOggSine(int channels, long rate, int frames, double hz,
                                          int serial = 1) {
  std::vector<float> samples(static_cast<size_t>(std::max(frames, 0)));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
  }
  return tools::EncodeOggVorbis(samples, channels, rate, 0.4f, serial);
}

}  // namespace corvane::sound::testing
