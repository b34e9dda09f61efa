// Pixel helpers of the text tests, and the synthetic rasteriser.
#pragma once
#include <cstdint>
#include <set>
#include <utility>

#include "image/pixel_buffer.h"
#include "synthetic_glyphs.h"

namespace corvane::text {

inline image::PixelBuffer MakePixels(int32_t width, int32_t height, uint32_t value) {
  image::PixelBuffer pixels;
  pixels.Resize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels.Row(y));
    for (int32_t x = 0; x < width; ++x) row[x] = value;
  }
  return pixels;
}

template <typename F>
void Fill(image::PixelBuffer& pixels, F value_at) {
  for (int32_t y = 0; y < pixels.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels.Row(y));
    for (int32_t x = 0; x < pixels.width(); ++x) row[x] = value_at(x, y);
  }
}

// The pixels whose alpha is 255 and whose colour is not black (ink drawn over a transparent or
// black background).
inline std::set<std::pair<int32_t, int32_t>> InkedPoints(const image::PixelBuffer& pixels) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (int32_t y = 0; y < pixels.height(); ++y) {
    for (int32_t x = 0; x < pixels.width(); ++x) {
      const uint32_t p = pixels.PixelAt(x, y);
      if ((p >> 24) == 0xFF && (p & 0xFFFFFF) != 0) out.insert({x, y});
    }
  }
  return out;
}

}  // namespace corvane::text
