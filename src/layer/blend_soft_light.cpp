/*
 * Fills the soft-light weight table once: entry d is trunc(16384 - sqrt(256 - d)), and entry 256 +
 * d instead scales the root by 768 - 8d while d <= 32.
 */
#include "layer/blend_soft_light.h"

#include <cmath>

namespace corvane::layer {
alignas(64) int16_t g_soft_light_weights[512 + 2] = {};

void BuildSoftLightWeights() {
  static const bool built = [] {
    for (int d = 0; d < 256; ++d) {
      const double root = std::sqrt(256.0 - d);
      const int plain = static_cast<int>(16384.0 - root);
      g_soft_light_weights[d] = static_cast<int16_t>(plain);
      // At d = 0 the root is 16, so this entry is 16384 - 768 x 16 = 4096.
      g_soft_light_weights[256 + d] = static_cast<int16_t>(
          d <= 32 ? static_cast<int>(16384.0 - (768.0 - 8.0 * d) * root) : plain);
    }
    return true;
  }();
  (void)built;
}

}  // namespace corvane::layer
