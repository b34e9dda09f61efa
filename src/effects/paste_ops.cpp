// Pastes of one layer's pixels onto another, and the difference and same masks. Only the overlap
// of the layers is touched.
#include <algorithm>

#include "effects/effect_ops.h"

namespace corvane::effects {
namespace {

// a x b / 255, and 256 x k / q (0 for q = 0): the compositor's product and reciprocal tables.
int32_t Product(int32_t a, int32_t b) {
  // Example: Product(128, 255) = 128, and Product(255, 255) = 255.
  return a * b / 255;
}
// With q at least k, the result runs 0..256; for example, Reciprocal(255, 128) = 128.
int32_t Reciprocal(int32_t q, int32_t k) {
  return q == 0 ? 0 : 256 * k / q;
}

uint8_t Clamp(int64_t v) {
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// The part of the destination that a w x h picture placed at (x, y) covers: destination columns
// [left, right), rows [top, bottom).
PixelRect Overlap(const image::PixelBuffer& dest, int64_t x, int64_t y, int32_t w, int32_t h) {
  // Example: dest 100 wide, x = -20, w = 50 gives columns [0, 30), which read source columns from
  // 20; a picture wholly outside gives an empty span, so the paste loops do nothing.
  PixelRect r;
  r.left = int32_t(std::clamp<int64_t>(x, 0, dest.width()));
  r.top = int32_t(std::clamp<int64_t>(y, 0, dest.height()));
  r.right = int32_t(std::clamp<int64_t>(x + w, 0, dest.width()));
  r.bottom = int32_t(std::clamp<int64_t>(y + h, 0, dest.height()));
  return r;
}

void PastePixel(const uint8_t* s, uint8_t* d, int32_t opacity, int32_t dest_opacity) {
  int32_t d_alpha = d[3];
  const int32_t s_alpha = s[3];
  // A dest_opacity of 0..256 first scales the destination alpha by dest_opacity / 256, while -1
  // leaves it as it is.
  if (dest_opacity >= 0) d_alpha = (dest_opacity * d_alpha) >> 8;
  if (opacity >= 256) {
    // Full opacity: the new alpha is the usual union of the two alphas, and each colour moves
    // toward the source by sa / a; for example, da = 0 and sa = 128 take the source colour, while
    // da = 255 and sa = 128 move halfway.
    const int32_t a = d_alpha + s_alpha - Product(d_alpha, s_alpha);
    const int32_t r = Reciprocal(a, s_alpha);
    for (int c = 0; c < 3; ++c) d[c] = Clamp(d[c] + (((s[c] - d[c]) * r) >> 8));
    d[3] = Clamp(a);
  } else {
    // Partial opacity scales the alpha gain by opacity / 256; for example, da = 255, sa = 255 and
    // opacity 128 keep alpha at 255 and move each colour halfway to the source.
    const int32_t a = d_alpha - ((opacity * (Product(d_alpha, s_alpha) - s_alpha) + 255) >> 8);
    const int64_t r = Reciprocal(std::min(a, 255), s_alpha);
    for (int c = 0; c < 3; ++c) d[c] = Clamp(d[c] + ((int64_t(s[c] - d[c]) * opacity * r) >> 16));
    d[3] = Clamp(a);
  }
}

}  // namespace

void Paste(const image::PixelBuffer& source, image::PixelBuffer& dest, int64_t x, int64_t y,
           int32_t opacity, int32_t dest_opacity) {
  const PixelRect r = Overlap(dest, x, y, source.width(), source.height());
  for (int32_t dy = r.top; dy < r.bottom; ++dy) {
    // Source rows and columns are offset by the placement, so destination (dx, dy) reads source
    // (dx - x, dy - y).
    const uint8_t* s = source.Row(int32_t(dy - y)) + size_t(r.left - x) * 4;
    uint8_t* d = dest.Row(dy) + size_t(r.left) * 4;
    for (int32_t dx = r.left; dx < r.right; ++dx, s += 4, d += 4) {
      PastePixel(s, d, opacity, dest_opacity);
    }
  }
}

void PasteThrough(const image::PixelBuffer& source, image::PixelBuffer& dest,
                  const image::PixelBuffer& stencil, int64_t x, int64_t y, int32_t weight) {
  PixelRect r = Overlap(dest, x, y, source.width(), source.height());
  // Trimmed to the stencil as well; the stencil is read at destination coordinates, not source
  // ones.
  r.right = std::min(r.right, stencil.width());
  r.bottom = std::min(r.bottom, stencil.height());
  for (int32_t dy = r.top; dy < r.bottom; ++dy) {
    const uint8_t* s = source.Row(int32_t(dy - y)) + size_t(r.left - x) * 4;
    const uint8_t* m = stencil.Row(dy) + size_t(r.left) * 4;
    uint8_t* d = dest.Row(dy) + size_t(r.left) * 4;
    for (int32_t dx = r.left; dx < r.right; ++dx, s += 4, m += 4, d += 4) {
      // Only stencil byte 0 sets the weight: with weight 256, stencil value 255 gives k = 256 (the
      // full source) and 0 gives k = 1; all four bytes, alpha included, are mixed.
      const int32_t k = (weight * (m[0] + 1)) >> 8;
      for (int c = 0; c < 4; ++c) d[c] = Clamp(d[c] + (((s[c] - d[c]) * k) >> 8));
    }
  }
}

// Works on the common top-left area only, and a pixel is equal when all four bytes match;
// keep_equal keeps matching pixels and clears differing ones, while without it, differing pixels
// take the source and matching ones are cleared.
void Mask(const image::PixelBuffer& source, image::PixelBuffer& dest, bool keep_equal) {
  const int32_t w = std::min(source.width(), dest.width());
  const int32_t h = std::min(source.height(), dest.height());
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = source.Row(y);
    uint8_t* d = dest.Row(y);
    for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
      const bool equal = std::equal(s, s + 4, d);
      if (equal == keep_equal) {
        std::copy_n(s, 4, d);
      } else {
        std::fill_n(d, 4, uint8_t(0));
      }
    }
  }
}

}  // namespace corvane::effects
