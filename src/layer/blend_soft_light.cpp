#include "layer/blend_soft_light.h"

#include <cmath>

namespace corvane::layer {
namespace {

struct Weights {
  // Two spare entries: the AVX2 lanes read 32 bits at the last one.
  alignas(64) int16_t entries[512 + 2] = {};
  Weights() {
    for (int d = 0; d < 256; ++d) {
      const double root = std::sqrt(256.0 - d);
      const int plain = static_cast<int>(16384.0 - root);
      entries[d] = static_cast<int16_t>(plain);
      entries[256 + d] = static_cast<int16_t>(
          d <= 32 ? static_cast<int>(16384.0 - (768.0 - 8.0 * d) * root) : plain);
    }
  }
};

}  // namespace

const int16_t* SoftLightWeights() {
  static const Weights weights;
  return weights.entries;
}

}  // namespace corvane::layer
