#include "text/text_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/dbcs.h"

namespace corvane::text {
namespace {

// Corner patterns (top-left, top-right, bottom-left, bottom-right) per gradient kind and variant
// 0..3: 'A' colour 1, 'B' colour 2, 'M' their midpoint. Variants 1, 2 and 3 turn variant 0's
// pattern by a quarter, a half and three quarters.
constexpr const char* kCornerPatterns[9][4] = {
    {"AAAA", "AAAA", "AAAA", "AAAA"}, {"AABB", "ABAB", "BBAA", "BABA"},
    {"BBAA", "BABA", "AABB", "ABAB"}, {"ABAB", "BBAA", "BABA", "AABB"},
    {"BABA", "AABB", "ABAB", "BBAA"}, {"AMMB", "MBAM", "BMMA", "MABM"},
    {"MABM", "AMMB", "MBAM", "BMMA"}, {"BMMA", "MABM", "AMMB", "MBAM"},
    {"MBAM", "BMMA", "MABM", "AMMB"},
};

int32_t Channel(uint32_t colour, int shift) {
  return static_cast<int32_t>((colour >> shift) & 0xFF);
}

uint32_t Midpoint(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t ca = Channel(a, shift);
    out |= static_cast<uint32_t>(ca + (Channel(b, shift) - ca) / 2) << shift;
  }
  return out;
}

// from + (to - from) x step / steps per channel, truncating toward zero; `from` when steps is 0.
uint32_t Interpolate(uint32_t from, uint32_t to, int32_t step, int32_t steps) {
  if (steps <= 0) return from;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t f = Channel(from, shift);
    out |= static_cast<uint32_t>(f + (Channel(to, shift) - f) * step / steps) << shift;
  }
  return out;
}

// Division truncating toward zero of |n| < 2^16 by d in 1..256, by a multiply: with
// m = floor(2^32 / d) + 1 the error of n x m / 2^32 stays below 1 / d for such n, so the floor
// is exact.
struct Reciprocals {
  std::array<uint64_t, 257> m{};
  constexpr Reciprocals() {
    for (uint64_t d = 1; d <= 256; ++d) m[d] = (uint64_t{1} << 32) / d + 1;
  }
};
constexpr Reciprocals kReciprocals;

inline int32_t DivideTowardZero(int32_t n, uint32_t d) {
  const uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
  const auto q = static_cast<int32_t>((magnitude * kReciprocals.m[d]) >> 32);
  return n < 0 ? -q : q;
}

inline void StorePixel(uint8_t* p, uint32_t value) {
  std::memcpy(p, &value, 4);
}

// One antialiased pixel of weight w = coverage + 1: its alpha a becomes
// a' = w + a - ((w x a) >> 8) - 1 and each colour channel c moves toward the gradient's g by
// (g - c) x w / (a' + 1).
inline void BlendAntialiased(uint8_t* p, uint32_t coverage, uint32_t colour) {
  const uint32_t a = p[3];
  if (coverage == 255) {  // w = 256: a' = 255 and every channel becomes g
    StorePixel(p, colour | 0xFF000000u);
    return;
  }
  if (coverage == 0 && a == 255) return;  // (g - c) / 256 is 0 for every channel
  const uint32_t w = coverage + 1;
  const uint32_t blended = (w + a - ((w * a) >> 8) - 1) & 0xFF;
  const uint32_t d = blended + 1;
  for (int i = 0; i < 3; ++i) {
    const int32_t c = p[i];
    const int32_t g = Channel(colour, 8 * i);
    p[i] = static_cast<uint8_t>(c + DivideTowardZero((g - c) * static_cast<int32_t>(w), d));
  }
  p[3] = static_cast<uint8_t>(blended);
}

}  // namespace

CellCorners GradientCorners(int32_t colour1, int32_t colour2, int kind, int variant) {
  const uint32_t a = static_cast<uint32_t>(colour1) & 0xFFFFFF;
  const uint32_t b = colour2 == -1 ? a : static_cast<uint32_t>(colour2) & 0xFFFFFF;
  const uint32_t m = Midpoint(a, b);
  if (kind < 0 || kind > 8) kind = 0;
  if (variant < 1 || variant > 3) variant = 0;
  const char* pattern = kCornerPatterns[kind][variant];
  auto pick = [&](char c) { return c == 'A' ? a : c == 'B' ? b : m; };
  return {pick(pattern[0]), pick(pattern[1]), pick(pattern[2]), pick(pattern[3])};
}

std::vector<uint32_t> CellGradient(const CellCorners& corners, int32_t width, int32_t height) {
  std::vector<uint32_t> out(static_cast<size_t>(width > 0 ? width : 0) *
                            static_cast<size_t>(height > 0 ? height : 0));
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t left = Interpolate(corners.topLeft, corners.bottomLeft, row, height - 1);
    const uint32_t right = Interpolate(corners.topRight, corners.bottomRight, row, height - 1);
    uint32_t* line = out.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int32_t col = 0; col < width; ++col) line[col] = Interpolate(left, right, col, width - 1);
  }
  return out;
}

void DrawCell(image::PixelBuffer& pixels, int64_t x, int64_t y, const CellInk& ink) {
  const int32_t w = ink.width;
  const int32_t h = ink.height;
  if (w <= 0 || h <= 0 || !pixels.data()) return;
  if (x < 0 || y < 0 || x > pixels.width() - w || y > pixels.height() - h) return;
  const uint8_t* coverage = ink.glyph->coverage.data();
  for (int32_t cy = 0; cy < h; ++cy) {
    uint8_t* p = pixels.Row(static_cast<int32_t>(y + cy)) + 4 * x;
    const uint8_t* cov = coverage + static_cast<size_t>(cy) * static_cast<size_t>(w);
    const uint32_t* colour = ink.gradient + static_cast<size_t>(cy) * static_cast<size_t>(w);
    if (ink.antialias) {
      for (int32_t cx = 0; cx < w; ++cx, p += 4) BlendAntialiased(p, cov[cx], colour[cx]);
    } else {
      for (int32_t cx = 0; cx < w; ++cx, p += 4) {
        if (cov[cx]) {
          StorePixel(p, colour[cx] | 0xFF000000u);
        } else if (ink.opaqueCell) {
          StorePixel(p, 0xFF000000u);
        }
      }
    }
  }
}

void DrawWithEdge(image::PixelBuffer& pixels, int64_t x, int64_t y, int64_t edge,
                  const CellInk& ink) {
  if (edge <= 0) {
    DrawCell(pixels, x, y, ink);
  } else if (edge <= 10) {
    DrawCell(pixels, x + edge, y, ink);
    DrawCell(pixels, x, y - edge, ink);
    DrawCell(pixels, x, y, ink);
    DrawCell(pixels, x, y + edge, ink);
    DrawCell(pixels, x - edge, y, ink);
  } else {
    const int64_t s = edge - 10;
    DrawCell(pixels, x + s, y, ink);
    DrawCell(pixels, x, y + s, ink);
    DrawCell(pixels, x + s, y + s, ink);
  }
}

GlyphStyle StyleOf(const FontSlot& slot) {
  return {slot.faceIndex, slot.size, slot.cellHeight, slot.bold == 1, slot.antialias == 1};
}

bool DrawText(image::PixelBuffer& pixels, int64_t x, int64_t y, int64_t edge, const FontSlot& slot,
              std::string_view text) {
  if (text.empty()) return true;
  // Far outside any layer every cell is skipped alike; the clamp keeps the sums below in range.
  constexpr int64_t kFar = int64_t{1} << 40;
  x = std::clamp(x, -kFar, kFar);
  y = std::clamp(y, -kFar, kFar);
  edge = std::clamp(edge, -kFar, kFar);
  GlyphSet& glyphs = GlyphSetFor(StyleOf(slot));
  const std::vector<uint32_t> gradient = CellGradient(
      GradientCorners(slot.colour1, slot.colour2, slot.gradientKind, slot.gradientVariant),
      slot.size, slot.cellHeight);
  CellInk ink{nullptr,         gradient.data(),     slot.size,
              slot.cellHeight, slot.antialias == 1, slot.opaqueCell == 1};
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = CharLengthAt(text, pos);
    ink.glyph = glyphs.Get(text.substr(pos, length));
    if (!ink.glyph) return false;
    DrawWithEdge(pixels, x, y, edge, ink);
    x += ink.glyph->advance;
    pos += length;
  }
  return true;
}

}  // namespace corvane::text
