// Soft light is the one blend mode with a square root in it:
//   s < 128:            clamp(d + (((s - 128) x t) >> 15)), t = trunc(16384 - sqrt(256 - d))
//   s >= 128, d <= 32:  clamp(d + (((s - 128) x t) >> 15)), t = trunc(16384 - (768 - 8d) sqrt(256 -
//   d)) s >= 128, d > 32:   clamp(d + (((s - 128) x t) >> 16)), t = trunc(16384 - sqrt(256 - d))
// t depends on d and on whether s >= 128 only, so it comes from a table of 512 weights built
// once: entry d for s < 128, entry 256 + d for s >= 128.
#pragma once
#include <cstdint>

namespace corvane::layer {

// The 512 weights t, built on first use (thread-safe), 64-byte aligned.
const int16_t* SoftLightWeights();

}  // namespace corvane::layer
