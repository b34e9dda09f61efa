// Geometry: scaling a rectangle to an output size, whole-layer transforms, flips, cropping to the
// visible pixels and canvas margins.
#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/effect_ops.h"

namespace corvane::effects {
namespace {

// Alpha byte zero with 0x80 in each colour byte, in the order Store writes them (low byte first).
constexpr uint32_t kTransparentGrey = 0x00808080u;

// A source pixel, or 0 outside the buffer (a scaling rectangle may reach outside the layer).
uint32_t PixelOrZero(const image::PixelBuffer& from, int64_t x, int64_t y) {
  // Outside the buffer the result is 0, fully transparent black, so an oversized rectangle fades
  // its edges toward it.
  if (x < 0 || y < 0 || x >= from.width() || y >= from.height()) return 0;
  return from.PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Writes the pixel low byte first, so byte 3 is the alpha that the other functions read as p >> 24
// or row[x * 4 + 3].
void Store(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Shared read-only by every worker; each worker writes only the output rows [first, end) that it
// is given.
struct ScaleJob {
  const image::PixelBuffer* from;
  PixelRect rect;
  int method;
  image::PixelBuffer* to;
};

// Nearest neighbour in 16.16 fixed point: output k reads source (k x ((n << 16) / m)) >> 16.
void NearestRows(const ScaleJob& job, int32_t first, int32_t end) {
  const int32_t out_w = job.to->width(), out_h = job.to->height();
  // Example: a rectangle 4 wide scaled to 8 gives step_x = (4 << 16) / 8 = 32768, so output x = 3
  // reads source column left + (3 * 32768 >> 16) = left + 1.
  const int64_t step_x = (int64_t(job.rect.width()) << 16) / out_w;
  const int64_t step_y = (int64_t(job.rect.height()) << 16) / out_h;
  for (int32_t y = first; y < end; ++y) {
    const int64_t sy = job.rect.top + ((y * step_y) >> 16);
    uint8_t* row = job.to->Row(y);
    for (int32_t x = 0; x < out_w; ++x) {
      Store(row + size_t(x) * 4, PixelOrZero(*job.from, job.rect.left + ((x * step_x) >> 16), sy));
    }
  }
}

// The source span [first, end) of output pixel k of m over n source pixels: at least one pixel.
void AreaSpan(int64_t k, int64_t n, int64_t m, int64_t* first, int64_t* end) {
  *first = k * n / m;
  *end = std::max(*first + 1, (k + 1) * n / m);
}

// Area averaging: each output pixel averages the source pixels it covers. Weighted by alpha, the
// colours of transparent pixels do not bleed into their neighbours.
void AreaRows(const ScaleJob& job, int32_t first, int32_t end) {
  const int32_t out_w = job.to->width(), out_h = job.to->height();
  // Only method 51 weights colours by alpha; any other method that reaches here takes the plain
  // mean of each channel.
  const bool weighted = job.method == 51;
  for (int32_t y = first; y < end; ++y) {
    int64_t y0, y1;
    AreaSpan(y, job.rect.height(), out_h, &y0, &y1);
    uint8_t* row = job.to->Row(y);
    for (int32_t x = 0; x < out_w; ++x) {
      int64_t x0, x1;
      AreaSpan(x, job.rect.width(), out_w, &x0, &x1);
      // count is at least 1, because AreaSpan never returns an empty span, so the divisions below
      // are always defined.
      uint64_t sum[4] = {}, weighted_sum[3] = {}, count = 0;
      for (int64_t sy = y0; sy < y1; ++sy) {
        for (int64_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = PixelOrZero(*job.from, job.rect.left + sx, job.rect.top + sy);
          const uint32_t a = p >> 24;
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          for (int c = 0; c < 3; ++c) weighted_sum[c] += ((p >> (8 * c)) & 0xFF) * a;
          ++count;
        }
      }
      uint32_t out = uint32_t(sum[3] / count) << 24;
      for (int c = 0; c < 3; ++c) {
        // Dividing the alpha-weighted sums by the total alpha gives the weighted mean; when every
        // covered pixel is transparent, the plain mean is used instead of dividing by zero.
        const uint64_t v = weighted && sum[3] != 0 ? weighted_sum[c] / sum[3] : sum[c] / count;
        out |= uint32_t(v) << (8 * c);
      }
      Store(row + size_t(x) * 4, out);
    }
  }
}

// The unnamed second argument is ignored; the row range comes from the job, so this works both on
// a worker and on the calling thread.
void ScaleRows(const runtime::RenderJob& job, int) {
  const ScaleJob& scale = *static_cast<const ScaleJob*>(job.params);
  if (scale.method == 10) {
    NearestRows(scale, job.first_row, job.end_row);
  } else {
    AreaRows(scale, job.first_row, job.end_row);
  }
}

// The 24.8 source position of output pixel k: the first and last pixels of both lengths meet.
int64_t BilinearPosition(int64_t k, int64_t n, int64_t m) {
  // Example: 3 source pixels to 5 outputs: k = 1 gives 128 (pixel 0, halfway to 1), and k = 4
  // gives 512 (exactly pixel 2, the last).
  return m <= 1 ? 0 : k * 256 * (n - 1) / (m - 1);
}

// Pushes the fraction away from the middle by 5/4 and clamps it: 128 stays 128, 64 becomes 48, 0
// becomes 0 after clamping -32, and 255 becomes 255 after clamping 286.
uint8_t SharpenedFraction(int64_t f) {
  return uint8_t(std::clamp<int64_t>((f - 128) * 5 / 4 + 128, 0, 255));
}

// f runs 0..256, where 0 returns a and 256 returns b, channel by channel; for example f = 128 with
// 0 and 255 gives 127.
uint32_t Mix(uint32_t a, uint32_t b, int64_t f) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const int64_t va = (a >> (8 * c)) & 0xFF, vb = (b >> (8 * c)) & 0xFF;
    out |= uint32_t((va * (256 - f) + vb * f) >> 8) << (8 * c);
  }
  return out;
}

void Bilinear(const image::PixelBuffer& from, PixelRect rect, bool sharpen,
              image::PixelBuffer& to) {
  const int64_t n_x = rect.width(), n_y = rect.height();
  for (int32_t y = 0; y < to.height(); ++y) {
    const int64_t py = BilinearPosition(y, n_y, to.height());
    const int64_t iy = py >> 8, fy = sharpen ? SharpenedFraction(py & 255) : (py & 255);
    // Clamped to the last row so the lower neighbour never leaves the rectangle; on that row the
    // mix reads one pixel twice.
    const int64_t iy2 = std::min(iy + 1, n_y - 1);
    uint8_t* row = to.Row(y);
    for (int32_t x = 0; x < to.width(); ++x) {
      const int64_t px = BilinearPosition(x, n_x, to.width());
      const int64_t ix = px >> 8, fx = sharpen ? SharpenedFraction(px & 255) : (px & 255);
      const int64_t ix2 = std::min(ix + 1, n_x - 1);
      const int64_t sx = rect.left, sy = rect.top;
      const uint32_t top =
          Mix(PixelOrZero(from, sx + ix, sy + iy), PixelOrZero(from, sx + ix2, sy + iy), fx);
      const uint32_t bottom =
          Mix(PixelOrZero(from, sx + ix, sy + iy2), PixelOrZero(from, sx + ix2, sy + iy2), fx);
      Store(row + size_t(x) * 4, Mix(top, bottom, fy));
    }
  }
}

}  // namespace

void RegisterScaleJob() {
  runtime::SetJobHandler(runtime::kJobEffectScale, ScaleRows);
}

void Scale(const image::PixelBuffer& from, PixelRect rect, int method, image::PixelBuffer& to,
           runtime::RenderWorkers* workers) {
  // Nothing is written for an empty rectangle or an empty output, so to keeps whatever it held.
  if (rect.empty() || to.width() <= 0 || to.height() <= 0) return;
  if (method == 21 || method == 31) {
    // Bilinear scaling runs on the calling thread only, before any workers are considered.
    Bilinear(from, rect, method == 31, to);
    return;
  }
  ScaleJob job{&from, rect, method == 10 ? 10 : method, &to};
  if (workers && workers->count() > 0) {
    // The handler is installed again before each multi-threaded run, so the workers find ScaleRows
    // under this job id.
    RegisterScaleJob();
    workers->RunRows(runtime::kJobEffectScale, 0, to.height(), &job);
  } else {
    // Without workers, the whole height runs here as a single job through the same handler.
    ScaleRows({runtime::kJobEffectScale, 0, to.height(), &job}, 0);
  }
}

// Variants 1, 3 and 4 exchange width and height, so the caller must size to as height by width for
// them.
bool TransformTurns(int variant) {
  return variant == 1 || variant == 3 || variant == 4;
}

// Variant 1 turns clockwise, 2 turns half way, 3 turns anticlockwise and 4 mirrors across the main
// diagonal; any other variant copies unchanged, so to must then match from's size.
void Transform(const image::PixelBuffer& from, int variant, image::PixelBuffer& to) {
  const int32_t w = from.width(), h = from.height();
  for (int32_t y = 0; y < to.height(); ++y) {
    uint8_t* row = to.Row(y);
    for (int32_t x = 0; x < to.width(); ++x) {
      int32_t sx = x, sy = y;
      switch (variant) {
        case 1:  // clockwise: output (x, y) comes from (y, h - 1 - x)
          sx = y, sy = h - 1 - x;
          break;
        case 2:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 3:
          sx = w - 1 - y, sy = x;
          break;
        case 4:
          sx = y, sy = x;
          break;
      }
      Store(row + size_t(x) * 4, from.PixelAt(sx, sy));
    }
  }
}

void FlipVertical(image::PixelBuffer& buffer, PixelRect rect) {
  const size_t bytes = size_t(rect.width()) * 4, left = size_t(rect.left) * 4;
  std::vector<uint8_t> row(bytes);
  // The two row indices close in from both ends and stop at the middle; the middle row of an odd
  // height stays where it is, and only the rectangle's columns move.
  for (int32_t a = rect.top, b = rect.bottom - 1; a < b; ++a, --b) {
    std::memcpy(row.data(), buffer.Row(a) + left, bytes);
    std::memcpy(buffer.Row(a) + left, buffer.Row(b) + left, bytes);
    std::memcpy(buffer.Row(b) + left, row.data(), bytes);
  }
}

void FlipHorizontal(image::PixelBuffer& buffer, PixelRect rect) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint8_t* row = buffer.Row(y);
    for (int32_t a = rect.left, b = rect.right - 1; a < b; ++a, --b) {
      // Exchanges the four bytes of pixel a with those of pixel b, closing in from both ends the
      // same way as the vertical flip.
      std::swap_ranges(row + size_t(a) * 4, row + size_t(a) * 4 + 4, row + size_t(b) * 4);
    }
  }
}

PixelRect CropRect(const image::PixelBuffer& buffer, PixelRect rect, int32_t sides, int64_t alpha) {
  // Starts inverted (left at right, top at bottom), so the first pixel that passes sets every side
  // of the box.
  PixelRect box{rect.right, rect.bottom, rect.left, rect.top};
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* row = buffer.Row(y);
    for (int32_t x = rect.left; x < rect.right; ++x) {
      // A pixel counts only when its alpha is above the threshold; a threshold below 0 counts
      // every pixel, and one of 255 or more counts none.
      if (row[size_t(x) * 4 + 3] <= alpha) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  // If no pixel passes, the box keeps its inverted start and the rectangle comes back whole.
  if (box.empty()) return rect;
  PixelRect out = rect;
  // Bits choose which sides move in: 1 right, 2 left, 4 bottom, 8 top; for example, sides = 3
  // trims only left and right.
  if (sides & 1) out.right = box.right;
  if (sides & 2) out.left = box.left;
  if (sides & 4) out.bottom = box.bottom;
  if (sides & 8) out.top = box.top;
  return out;
}

void PlaceOnCanvas(const image::PixelBuffer& from, PixelRect rect, int64_t left, int64_t top,
                   image::PixelBuffer& to) {
  for (int32_t y = 0; y < to.height(); ++y) {
    uint8_t* row = to.Row(y);
    const int64_t sy = rect.top + y - top;
    for (int32_t x = 0; x < to.width(); ++x) {
      // Output x reads source column rect.left + x - left; for example, with left = 10, outputs
      // 0..9 are grey margin and output 10 reads rect.left, while a negative left cuts columns off
      // instead.
      const int64_t sx = rect.left + x - left;
      const bool inside = sx >= rect.left && sx < rect.right && sy >= rect.top && sy < rect.bottom;
      Store(row + size_t(x) * 4,
            inside ? from.PixelAt(int32_t(sx), int32_t(sy)) : kTransparentGrey);
    }
  }
}

}  // namespace corvane::effects
