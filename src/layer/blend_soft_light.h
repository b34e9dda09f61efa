// Soft light is the one blend mode with a square root in it (x = s - 128):
//   s < 128:            clamp(d + ((x t) >> 15)),  t = trunc(16384 - sqrt(256 - d))
//   s >= 128, d <= 32:  clamp(d + ((x t) >> 15)),  t = trunc(16384 - (768 - 8d) sqrt(256 - d))
//   s >= 128, d > 32:   clamp(d + ((x t) >> 16)),  t = trunc(16384 - sqrt(256 - d))
// t depends on d and on whether s >= 128 only, so it comes from a table of 512 weights built
// once: entry d for s < 128, entry 256 + d for s >= 128. The kernels read entries 256 to 288
// only: in the other cases t is so close to 16384 that the result has a closed form
// (blend_modes.h).
#pragma once
#include <cstdint>

namespace corvane::layer {

// The 512 weights t (and two spare entries, which 32-bit reads of the last one touch). Kernels
// read the array directly: a call from inside a vector loop would make the compiler save every
// vector register around it.
extern int16_t g_soft_light_weights[512 + 2];

// Fills g_soft_light_weights; thread-safe, and the work is done once. KernelsFor() calls it before
// it hands out any kernel set.
void BuildSoftLightWeights();

// The weights, built if they were not yet.
inline const int16_t* SoftLightWeights() {
  BuildSoftLightWeights();
  return g_soft_light_weights;
}

}  // namespace corvane::layer
