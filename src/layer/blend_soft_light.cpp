#include "layer/blend_soft_light.h"

#include <cmath>

namespace corvane::layer {
namespace {

int Clamp255(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

struct Table {
  alignas(64) uint8_t entries[65536 + 4] = {};
  Table() {
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) entries[s * 256 + d] = SoftLightFormula(s, d);
    }
  }
};

}  // namespace

// Three cases, exactly as the mode is defined (it is not monotonic in d at 32/33). The products
// are negative for s < 128, and ">>" on them is a floor shift.
uint8_t SoftLightFormula(int s, int d) {
  const double root = std::sqrt(256.0 - d);
  if (s < 128) {
    const int t = static_cast<int>(16384.0 - root);
    return static_cast<uint8_t>(Clamp255(d + (((s - 128) * t) >> 15)));
  }
  if (d <= 32) {
    const int t = static_cast<int>(16384.0 - (768.0 - 8.0 * d) * root);
    return static_cast<uint8_t>(Clamp255(d + (((s - 128) * t) >> 15)));
  }
  const int t = static_cast<int>(16384.0 - root);
  return static_cast<uint8_t>(Clamp255(d + (((s - 128) * t) >> 16)));
}

const uint8_t* SoftLightTable() {
  static const Table table;
  return table.entries;
}

}  // namespace corvane::layer
