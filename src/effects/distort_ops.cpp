// Distortions: sine waves along one or both axes and the swirl. Each output pixel reads one pixel
// of a copy of the rectangle, clamped to the rectangle.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "effects/effect_ops.h"

namespace corvane::effects {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// Larger amplitudes move every pixel to the rectangle's edge anyway.
constexpr int64_t kMaxAmplitude = 1 << 20;

image::PixelBuffer CopyOf(const image::PixelBuffer& buffer, PixelRect rect) {
  image::PixelBuffer copy;
  if (copy.Resize(rect.width(), rect.height(), image::PixelBuffer::Pixels::kUncleared)) {
    CopyRect(buffer, rect, copy);
  }
  return copy;
}

// trunc(f(degrees) x amplitude) for a position that may be any script value.
int32_t WaveShift(double (*f)(double), int64_t degrees, int64_t amplitude) {
  const double angle = static_cast<double>(degrees % 360) * kRadiansPerDegree;
  return static_cast<int32_t>(std::trunc(f(angle) * static_cast<double>(amplitude)));
}

double Sine(double a) {
  return std::sin(a);
}
double Cosine(double a) {
  return std::cos(a);
}

void CopyPixel(const image::PixelBuffer& from, int32_t x, int32_t y, uint8_t* to) {
  std::copy_n(from.Row(y) + size_t(x) * 4, 4, to);
}

}  // namespace

void Wave(image::PixelBuffer& buffer, PixelRect rect, int axes, int64_t amplitude, int64_t phase) {
  if (rect.empty()) return;
  const image::PixelBuffer copy = CopyOf(buffer, rect);
  if (!copy.data()) return;
  amplitude = std::clamp<int64_t>(amplitude, -kMaxAmplitude, kMaxAmplitude);
  phase %= 360;
  const int32_t w = copy.width(), h = copy.height();
  // Row y moves by a sine of its row, column x by a cosine of its column.
  std::vector<int32_t> row_shift(static_cast<size_t>(h), 0),
      column_shift(static_cast<size_t>(w), 0);
  if (axes & 1) {
    for (int32_t y = 0; y < h; ++y) row_shift[y] = WaveShift(Sine, rect.top + phase + y, amplitude);
  }
  if (axes & 2) {
    for (int32_t x = 0; x < w; ++x) {
      column_shift[x] = WaveShift(Cosine, rect.left + phase + x, amplitude);
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = buffer.Row(rect.top + y) + size_t(rect.left) * 4;
    for (int32_t x = 0; x < w; ++x, out += 4) {
      const int32_t sx = std::clamp<int64_t>(int64_t(x) + row_shift[y], 0, w - 1);
      const int32_t sy = std::clamp<int64_t>(int64_t(y) + column_shift[x], 0, h - 1);
      CopyPixel(copy, sx, sy, out);
    }
  }
}

void Swirl(image::PixelBuffer& buffer, PixelRect rect, int64_t tenths) {
  if (rect.empty()) return;
  const image::PixelBuffer copy = CopyOf(buffer, rect);
  if (!copy.data()) return;
  const int32_t w = copy.width(), h = copy.height();
  const double angle = static_cast<double>(tenths % 36000) / 10.0 * kRadiansPerDegree;
  // One rotation per whole distance from the centre: from the full angle at the centre to none
  // at the largest radius.
  const int64_t diagonal = static_cast<int64_t>(std::sqrt(double(w) * w + double(h) * h));
  const int64_t entries = (diagonal + 1) / 2 + 1;
  std::vector<int32_t> cosines(static_cast<size_t>(entries)), sines(static_cast<size_t>(entries));
  for (int64_t d = 0; d < entries; ++d) {
    const double a = entries > 1 ? angle * double(entries - 1 - d) / double(entries - 1) : angle;
    cosines[d] = static_cast<int32_t>(256.0 * std::cos(a));
    sines[d] = static_cast<int32_t>(256.0 * std::sin(a));
  }
  const int32_t cx = w / 2, cy = h / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = buffer.Row(rect.top + y) + size_t(rect.left) * 4;
    for (int32_t x = 0; x < w; ++x, out += 4) {
      const int64_t dx = x - cx, dy = y - cy;
      const int64_t d = std::min<int64_t>(
          static_cast<int64_t>(std::sqrt(double(dx * dx + dy * dy))), entries - 1);
      const int64_t rx = (dx * cosines[d] - dy * sines[d]) / 256;
      const int64_t ry = (dx * sines[d] + dy * cosines[d]) / 256;
      CopyPixel(copy, int32_t(std::clamp<int64_t>(cx + rx, 0, w - 1)),
                int32_t(std::clamp<int64_t>(cy + ry, 0, h - 1)), out);
    }
  }
}

}  // namespace corvane::effects
