#include "text/text_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/dbcs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// (g - c) x w / (a' + 1). The three shortcuts are that formula's own results: full coverage
// (w = 256) gives g at alpha 255; no coverage (w = 1) keeps the alpha and gives g exactly on a
// transparent pixel and nothing on an opaque one.
inline void BlendAntialiased(uint8_t* p, uint32_t coverage, uint32_t colour) {
  uint32_t pixel;
  std::memcpy(&pixel, p, 4);
  const uint32_t a = pixel >> 24;
  if (coverage == 255) {
    StorePixel(p, colour | 0xFF000000u);
    return;
  }
  if (coverage == 0) {
    if (a == 0) StorePixel(p, colour);
    if (a == 0 || a == 255) return;
  }
  const uint32_t w = coverage + 1;
  const uint32_t blended = (w + a - ((w * a) >> 8) - 1) & 0xFF;
  // Already the gradient's colour (copies of an edge effect overlap): only the alpha changes.
  if ((pixel & 0xFFFFFF) == colour) {
    p[3] = static_cast<uint8_t>(blended);
    return;
  }
  const uint32_t d = blended + 1;
  uint32_t out = blended << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t c = Channel(pixel, shift);
    const int32_t g = Channel(colour, shift);
    out |= static_cast<uint32_t>(c + DivideTowardZero((g - c) * static_cast<int32_t>(w), d))
           << shift;
  }
  StorePixel(p, out);
}

#if defined(__SSE2__)
// The same blend for four pixels at once, without branches. The quotient is estimated in float
// and corrected by the exact remainder: |n| = |g - c| x w < 2^16 and d <= 256, so every value
// below is an integer that float holds exactly, and the estimate is off by at most one.
inline void BlendAntialiasedFour(uint8_t* p, const uint8_t* coverage, const uint32_t* colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi32(1);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
  int32_t coverage4;
  std::memcpy(&coverage4, coverage, 4);
  // The shortcuts of the one-pixel form, for four pixels alike (large parts of a cell are empty
  // or solid).
  const __m128i alpha_bits = _mm_and_si128(pixels, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  if (coverage4 == -1) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(colours, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
    return;
  }
  if (coverage4 == 0) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha_bits, zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colours);
      return;
    }
    if (_mm_movemask_epi8(
            _mm_cmpeq_epi32(alpha_bits, _mm_set1_epi32(static_cast<int>(0xFF000000u)))) == 0xFFFF) {
      return;
    }
  }
  const __m128i w = _mm_add_epi32(
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(coverage4), zero), zero), one);
  const __m128i a = _mm_srli_epi32(pixels, 24);
  // w x a <= 256 x 255 fits the low 16 bits of each lane.
  const __m128i wa = _mm_srli_epi32(_mm_mullo_epi16(w, a), 8);
  const __m128i blended =
      _mm_and_si128(_mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(w, a), wa), one), byte);
  const __m128 d = _mm_cvtepi32_ps(_mm_add_epi32(blended, one));
  const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), d);
  const __m128 wf = _mm_cvtepi32_ps(w);
  __m128i out = _mm_slli_epi32(blended, 24);
  for (int shift = 0; shift < 24; shift += 8) {
    const __m128i c = _mm_and_si128(_mm_srli_epi32(pixels, shift), byte);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(colours, shift), byte);
    const __m128i difference = _mm_sub_epi32(g, c);
    const __m128 n = _mm_and_ps(_mm_mul_ps(_mm_cvtepi32_ps(difference), wf), abs_mask);
    __m128i q = _mm_cvttps_epi32(_mm_mul_ps(n, reciprocal));
    const __m128 r = _mm_sub_ps(n, _mm_mul_ps(_mm_cvtepi32_ps(q), d));
    // A compare's all-ones lane is -1: subtracting it adds one.
    q = _mm_sub_epi32(q, _mm_castps_si128(_mm_cmpge_ps(r, d)));
    q = _mm_add_epi32(q, _mm_castps_si128(_mm_cmplt_ps(r, _mm_setzero_ps())));
    const __m128i sign = _mm_srai_epi32(difference, 31);
    q = _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
    out = _mm_or_si128(out, _mm_slli_epi32(_mm_add_epi32(c, q), shift));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}
#endif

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
      int32_t cx = 0;
#if defined(__SSE2__)
      for (; cx + 4 <= w; cx += 4, p += 16) BlendAntialiasedFour(p, cov + cx, colour + cx);
#endif
      for (; cx < w; ++cx, p += 4) BlendAntialiased(p, cov[cx], colour[cx]);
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
