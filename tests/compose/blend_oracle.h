// The blend modes and forms transcribed once more from their definitions, independently of the
// engine's code, as the oracle that kernels and composed frames are checked against.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvane::layer::testing {

inline int Clamp(int v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline int SoftLightOracle(int s, int d) {
  const double root = std::sqrt(256.0 - d);
  int t, shift = 15;
  if (s < 128) {
    t = static_cast<int>(16384.0 - root);
  } else if (d <= 32) {
    t = static_cast<int>(16384.0 - (768.0 - 8.0 * d) * root);
  } else {
    t = static_cast<int>(16384.0 - root);
    shift = 16;
  }
  return Clamp(d + static_cast<int>(std::floor((s - 128) * static_cast<double>(t) / (1 << shift))));
}

inline int Oracle(int mode, int s, int d) {
  switch (mode) {
    case 0:
      return s;
    case 1:
      return std::min(255, s + d);
    case 2:
      return std::max(0, s - d);
    case 3:
      return s * d / 255;
    case 4:
      return d == 0 ? (s == 0 ? 0 : 255) : std::min(255, 255 * s / d);
    case 5:
      return s + d - s * d / 255;
    case 6:
      return std::max(s, d);
    case 7:
      return std::min(s, d);
    case 8:
      return std::abs(s - d);
    case 9:
      return s + d - 2 * (s * d / 255);
    case 10:
      return d < 128 ? 2 * s * d / 255 : d == 128 ? s : s * (512 - 2 * d) / 255 + 2 * d - 257;
    case 11:
      return std::min(255, 256 * d / (256 - s));
    case 12:
      return std::max(0, 255 - 256 * (255 - d) / (s + 1));
    case 13:
      return std::max(0, s + d - 255);
    case 14:
      return s < 128 ? 2 * s * d / 255 : s == 128 ? d : d * (512 - 2 * s) / 255 + 2 * s - 257;
    case 15:
      return SoftLightOracle(s, d);
    case 16:
      if (s == 0) return 0;
      if (s < 128) return std::max(0, (510 * s - 65025 + 255 * d) / (2 * s));
      if (s == 255) return 255;
      return std::min(255, 255 * d / (510 - 2 * s));
    case 17:
      return Clamp(d + 2 * s - 256);
    case 18:
      return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
  }
  return -1;
}

// A colour byte after the opaque form at opacity o (256: F itself).
inline int OpaqueForm(int mode, int s, int d, int opacity) {
  const int f = Oracle(mode, s, d);
  return opacity == 256 ? f : d + (((f - d) * opacity) >> 8);
}

// A colour byte after the alpha form with source alpha sa at opacity o.
inline int AlphaForm(int mode, int s, int d, int sa, int opacity) {
  const int w = opacity == 256 ? sa + 1 : (opacity * (sa + 1)) >> 8;
  return d + (((Oracle(mode, s, d) - d) * w) >> 8);
}

}  // namespace corvane::layer::testing
