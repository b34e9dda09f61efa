// Mosaic, the box blurs and the random scatter. Each reads a copy of the rectangle, so that every
// output pixel is computed from the unchanged picture.
#include <algorithm>
#include <vector>

#include "effects/effect_ops.h"

namespace corvane::effects {
namespace {

// The rectangle's pixels as a separate buffer, read while the original is rewritten.
image::PixelBuffer CopyOf(const image::PixelBuffer& buffer, PixelRect rect) {
  image::PixelBuffer copy;
  if (copy.Resize(rect.width(), rect.height(), image::PixelBuffer::Pixels::kUncleared)) {
    CopyRect(buffer, rect, copy);
  }
  return copy;
}

// A window of a box blur around a pixel: columns x + dx0 .. x + dx1, rows y + dy0 .. y + dy1.
struct BoxWindow {
  int32_t dx0, dx1, dy0, dy1;
};

BoxWindow WindowOf(int variant, int32_t n) {
  switch (variant) {
    case 2:
      return {-n, n, -n, n};
    case 3:
      return {0, n, 0, 0};
    case 4:
      return {0, 0, 0, n};
    case 5:
      return {-n, n, 0, 0};
    case 6:
      return {0, 0, -n, n};
  }
  return {0, 0, 0, 0};
}

// A box blur is separable: the window clipped to the rectangle is a box, so its sum is the sum
// over its rows of each row's clipped horizontal sum, and its pixel count the product of both
// clipped lengths.
void BoxBlur(const image::PixelBuffer& copy, image::PixelBuffer& buffer, PixelRect rect,
             BoxWindow win, int channels) {
  const int32_t w = copy.width(), h = copy.height();
  std::vector<uint32_t> rows(size_t(w) * h * 4);
  std::vector<uint32_t> prefix(size_t(w + 1) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = copy.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c)
        prefix[size_t(x + 1) * 4 + c] = prefix[size_t(x) * 4 + c] + src[x * 4 + c];
    }
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = std::max(0, x + win.dx0), b = std::min(w - 1, x + win.dx1);
      for (int c = 0; c < 4; ++c) {
        rows[(size_t(y) * w + x) * 4 + c] =
            prefix[size_t(b + 1) * 4 + c] - prefix[size_t(a) * 4 + c];
      }
    }
  }
  std::vector<uint32_t> column(size_t(h + 1) * 4);
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t x_count = uint32_t(std::min(w - 1, x + win.dx1) - std::max(0, x + win.dx0) + 1);
    for (int32_t y = 0; y < h; ++y) {
      for (int c = 0; c < 4; ++c) {
        column[size_t(y + 1) * 4 + c] =
            column[size_t(y) * 4 + c] + rows[(size_t(y) * w + x) * 4 + c];
      }
    }
    for (int32_t y = 0; y < h; ++y) {
      const int32_t a = std::max(0, y + win.dy0), b = std::min(h - 1, y + win.dy1);
      const uint32_t count = x_count * uint32_t(b - a + 1);
      uint8_t* out = buffer.Row(rect.top + y) + size_t(rect.left + x) * 4;
      for (int c = 0; c < channels; ++c) {
        out[c] = uint8_t((column[size_t(b + 1) * 4 + c] - column[size_t(a) * 4 + c]) / count);
      }
    }
  }
}

// Variant 7: the pixel and the n pixels down and to the right along the diagonal.
void DiagonalBlur(const image::PixelBuffer& copy, image::PixelBuffer& buffer, PixelRect rect,
                  int32_t n, int channels) {
  const int32_t w = copy.width(), h = copy.height();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = buffer.Row(rect.top + y) + size_t(rect.left) * 4;
    for (int32_t x = 0; x < w; ++x, out += 4) {
      const int32_t steps = std::min({n, w - 1 - x, h - 1 - y});
      uint32_t sum[4] = {};
      for (int32_t k = 0; k <= steps; ++k) {
        const uint8_t* p = copy.Row(y + k) + size_t(x + k) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      for (int c = 0; c < channels; ++c) out[c] = uint8_t(sum[c] / uint32_t(steps + 1));
    }
  }
}

}  // namespace

void Mosaic(image::PixelBuffer& buffer, PixelRect rect, int32_t n) {
  if (rect.empty() || n <= 1) return;
  const int32_t cx = rect.left + rect.width() / 2, cy = rect.top + rect.height() / 2;
  // The first block corner at or before the rectangle's edge, on the grid through the centre.
  const int32_t x0 = cx - (cx - rect.left + n - 1) / n * n;
  const int32_t y0 = cy - (cy - rect.top + n - 1) / n * n;
  for (int32_t by = y0; by < rect.bottom; by += n) {
    const int32_t top = std::max(by, rect.top), bottom = std::min(by + n, rect.bottom);
    for (int32_t bx = x0; bx < rect.right; bx += n) {
      const int32_t left = std::max(bx, rect.left), right = std::min(bx + n, rect.right);
      uint64_t sum[3] = {};
      for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* p = buffer.Row(y) + size_t(left) * 4;
        for (int32_t x = left; x < right; ++x, p += 4) {
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      const uint64_t count = uint64_t(right - left) * uint64_t(bottom - top);
      for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = buffer.Row(y) + size_t(left) * 4;
        for (int32_t x = left; x < right; ++x, p += 4) {
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / count);
        }
      }
    }
  }
}

void Blur(image::PixelBuffer& buffer, PixelRect rect, int variant, int32_t n, bool with_alpha) {
  if (rect.empty()) return;
  const image::PixelBuffer copy = CopyOf(buffer, rect);
  if (!copy.data()) return;
  n = std::max(1, n);
  const int channels = with_alpha ? 4 : 3;
  if (variant == 7) {
    DiagonalBlur(copy, buffer, rect, n, channels);
  } else {
    BoxBlur(copy, buffer, rect, WindowOf(variant, n), channels);
  }
}

void Scatter(image::PixelBuffer& buffer, PixelRect rect, int32_t radius, std::mt19937& random) {
  if (rect.empty() || radius <= 0) return;
  const image::PixelBuffer copy = CopyOf(buffer, rect);
  if (!copy.data()) return;
  // The 24 neighbours: a 5 x 5 pattern without its centre, spread over the radius.
  int32_t offsets[24][2];
  int k = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (dx == 0 && dy == 0) continue;
      offsets[k][0] = dx * radius / 2;
      offsets[k][1] = dy * radius / 2;
      ++k;
    }
  }
  const int32_t w = copy.width(), h = copy.height();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = buffer.Row(rect.top + y) + size_t(rect.left) * 4;
    for (int32_t x = 0; x < w; ++x, out += 4) {
      const int32_t* d = offsets[random() % 24];
      const int32_t sx = std::clamp(x + d[0], 0, w - 1), sy = std::clamp(y + d[1], 0, h - 1);
      std::copy_n(copy.Row(sy) + size_t(sx) * 4, 4, out);
    }
  }
}

}  // namespace corvane::effects
