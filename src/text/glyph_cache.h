// Rasterised characters, kept per drawing style (face, size, cell height, weight, antialiasing)
// so that text drawn again is not rasterised again. A glyph holds what drawing needs: its advance
// and height, and one coverage byte per pixel of its character cell.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fonts.h"

namespace corvane::text {

struct GlyphStyle {
  int32_t face = 0;  // index into FontList()
  int32_t size = 0;
  int32_t cellHeight = 0;
  bool bold = false;
  bool antialias = false;
  bool operator==(const GlyphStyle&) const = default;
};

struct Glyph {
  int32_t advance = 0;
  int32_t height = 0;
  // size x cellHeight bytes, row by row. Antialiased: the coverage ramp's alpha (0..255) of the
  // 4 x 4 block under each pixel; otherwise 255 for ink and 0 for none.
  std::vector<uint8_t> coverage;
};

// The coverage ramp: alpha(k) = min(255, 18 k) for k ink sub-pixels.
constexpr uint8_t CoverageAlpha(int k) {
  return static_cast<uint8_t>(18 * k < 255 ? 18 * k : 255);
}

// Side of the square bitmap a character of `size` is rasterised into: 4 x size rounded down to a
// multiple of 32, plus 64.
constexpr int32_t BitmapSide(int32_t size) {
  return ((4 * size) & ~31) + 64;
}

// The glyphs of one style, with the face they are rasterised from.
class GlyphSet {
 public:
  explicit GlyphSet(const GlyphStyle& style) : style_(style) {}
  ~GlyphSet();
  GlyphSet(const GlyphSet&) = delete;
  GlyphSet& operator=(const GlyphSet&) = delete;

  const GlyphStyle& style() const { return style_; }
  // The glyph of one character (one byte, or a lead byte and its trail byte, code page 932).
  // nullptr after reporting 102040 (the font cannot be created) or 100010 (no memory for the
  // bitmap): the character is then not drawn and advances by 0.
  const Glyph* Get(std::string_view character);

  size_t bytes() const { return bytes_; }
  void DropGlyphs();

  uint64_t last_use = 0;

 private:
  bool OpenFace();
  bool Rasterise(std::string_view character, Glyph* out);

  GlyphStyle style_;
  void* face_ = nullptr;
  const platform::GlyphRasterizer* face_owner_ = nullptr;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  size_t bytes_ = 0;
};

// The set of a style, made on first use (the least recently used set goes when too many are
// kept). Valid until the next call or ClearGlyphCache.
GlyphSet& GlyphSetFor(const GlyphStyle& style);

// Forgets every glyph and face (the font list or the rasteriser changed).
void ClearGlyphCache();

// The rasteriser glyphs come from; nullptr selects FreeType. Clears the cache.
void SetGlyphRasterizer(const platform::GlyphRasterizer* rasterizer);

// Characters rasterised since start (a redraw from the cache adds none).
uint64_t RasterisedCount();

}  // namespace corvane::text
