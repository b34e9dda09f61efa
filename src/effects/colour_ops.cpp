// Per-pixel colour operations: brightness, threshold, negative, sepia, tone, saturation, fills
// and the alpha cut. Each walks the rectangle's pixels in place.
#include <algorithm>
#include <cstring>

#include "effects/effect_ops.h"
#include "layer/colour_adjust.h"

namespace corvane::effects {
namespace {

// Calls fn once per pixel with a pointer to its 4 bytes, row by row. The rect must lie inside the
// buffer, and an empty rect makes no calls.
template <typename PixelFn>
void ForEachPixel(image::PixelBuffer& buffer, PixelRect rect, PixelFn fn) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint8_t* p = buffer.Row(y) + static_cast<size_t>(rect.left) * 4;
    for (int32_t x = rect.left; x < rect.right; ++x, p += 4) fn(p);
  }
}

// Packs byte 0 as the lowest byte and byte 3 as the highest; Store unpacks them in the same order.
uint32_t Load(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

void Store(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A shift of a value that may be negative, rounding towards zero.
int64_t ShiftTowardsZero(int64_t v, int bits) {
  // A plain >> on a negative value rounds down (-5 >> 1 is -3), while this gives -2.
  return v >= 0 ? v >> bits : -((-v) >> bits);
}

}  // namespace

void CopyRect(const image::PixelBuffer& from, PixelRect rect, image::PixelBuffer& to) {
  // Row y of to receives row rect.top + y of from, starting at rect.left, so to must be at least
  // as wide and tall as rect.
  for (int32_t y = 0; y < rect.height(); ++y) {
    std::memcpy(to.Row(y), from.Row(rect.top + y) + static_cast<size_t>(rect.left) * 4,
                static_cast<size_t>(rect.width()) * 4);
  }
}

void Brightness(image::PixelBuffer& buffer, PixelRect rect, int32_t level) {
  uint8_t table[256];
  // Level 128 leaves values unchanged, 138 adds 10 and 100 subtracts 28, clamped to 0..255; byte 3
  // is left untouched.
  for (int v = 0; v < 256; ++v) table[v] = uint8_t(std::clamp(v + level - 128, 0, 255));
  ForEachPixel(buffer, rect, [&](uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

void Threshold(image::PixelBuffer& buffer, PixelRect rect, int32_t level) {
  ForEachPixel(buffer, rect, [&](uint8_t* p) {
    // Compares the sum of the three bytes with 3 * level, that is their mean with level: at level
    // 100, a sum of 300 or more gives 255.
    const uint8_t v = p[0] + p[1] + p[2] >= 3 * level ? 255 : 0;
    p[0] = p[1] = p[2] = v;
  });
}

void Negative(image::PixelBuffer& buffer, PixelRect rect) {
  ForEachPixel(buffer, rect, [](uint8_t* p) {
    p[0] = uint8_t(255 - p[0]);
    p[1] = uint8_t(255 - p[1]);
    p[2] = uint8_t(255 - p[2]);
  });
}

void Sepia(image::PixelBuffer& buffer, PixelRect rect) {
  ForEachPixel(buffer, rect, [](uint8_t* p) {
    // The weights sum to 1024, so y is the weighted mean times 2^20. Each byte adds its own
    // offset, shifts back and clamps, which turns black into (0, 0, 17) and white into (210, 254,
    // 255).
    const int64_t y = (117 * int64_t(p[0]) + 601 * int64_t(p[1]) + 306 * int64_t(p[2])) * 1024;
    p[0] = uint8_t(std::clamp<int64_t>(ShiftTowardsZero(y - 46347025, 20), 0, 255));
    p[1] = uint8_t(std::clamp<int64_t>(ShiftTowardsZero(y - 287585, 20), 0, 255));
    p[2] = uint8_t(std::clamp<int64_t>(ShiftTowardsZero(y + 18748416, 20), 0, 255));
  });
}

void Saturation(image::PixelBuffer& buffer, PixelRect rect, int32_t saturation) {
  ForEachPixel(buffer, rect,
               [&](uint8_t* p) { Store(p, layer::SaturatePixel(Load(p), saturation)); });
}

void Tone(image::PixelBuffer& buffer, PixelRect rect, int32_t tone) {
  ForEachPixel(buffer, rect, [&](uint8_t* p) { Store(p, layer::TonePixel(Load(p), tone)); });
}

void Fill(image::PixelBuffer& buffer, PixelRect rect, int variant, uint32_t value) {
  switch (variant) {
    // Variant 1 writes value's low 24 bits with byte 3 set to 255, 2 sets only byte 3, and 3
    // replaces the low 24 bits while keeping byte 3; other variants change nothing.
    case 1:
      ForEachPixel(buffer, rect, [&](uint8_t* p) { Store(p, 0xFF000000u | (value & 0xFFFFFF)); });
      break;
    case 2:
      ForEachPixel(buffer, rect, [&](uint8_t* p) { p[3] = uint8_t(value); });
      break;
    case 3:
      ForEachPixel(buffer, rect,
                   [&](uint8_t* p) { Store(p, (Load(p) & 0xFF000000u) | (value & 0xFFFFFF)); });
      break;
  }
}

void AlphaCut(image::PixelBuffer& buffer, PixelRect rect, int64_t columns) {
  PixelRect cut = rect;
  // columns is clamped into the rect, and byte 3 becomes 0 from left + columns up to the right
  // edge: with left 10, right 20 and columns 4, that is columns 14 to 19.
  cut.left = static_cast<int32_t>(std::clamp<int64_t>(rect.left + columns, rect.left, rect.right));
  ForEachPixel(buffer, cut, [](uint8_t* p) { p[3] = 0; });
}

}  // namespace corvane::effects
