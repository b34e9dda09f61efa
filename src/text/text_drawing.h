// Drawing characters into a layer's pixels: the colour gradient over a character cell, the
// writing of a glyph's coverage into the cell, the edge effects and the walk along a string.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/pixel_buffer.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"

namespace corvane::text {

// The four corner colours (0xRRGGBB) of a cell for a slot's colours and gradient.
struct CellCorners {
  uint32_t topLeft;
  uint32_t topRight;
  uint32_t bottomLeft;
  uint32_t bottomRight;
};
CellCorners GradientCorners(int32_t colour1, int32_t colour2, int kind, int variant);

// The colour of every pixel of a width x height cell (row by row, 0xRRGGBB): the left edge runs
// from the top-left to the bottom-left corner, the right edge likewise, and each row from its
// left to its right colour; every division truncates toward zero.
std::vector<uint32_t> CellGradient(const CellCorners& corners, int32_t width, int32_t height);

// How a cell is written.
struct CellInk {
  const Glyph* glyph;
  const uint32_t* gradient;  // width x height colours
  int32_t width;             // the slot's size
  int32_t height;            // the slot's cell height
  bool antialias;
  bool opaqueCell;
};

// Writes the cell with its top-left at (x, y); a cell not wholly inside the buffer is skipped.
void DrawCell(image::PixelBuffer& pixels, int64_t x, int64_t y, const CellInk& ink);

// Draws one character cell at (x, y) with the edge effect of level `edge`: 0 (or less) once;
// 1..10 five times, at (x + e, y), (x, y - e), (x, y), (x, y + e), (x - e, y); above 10 a drop
// shadow of offset s = edge - 10 at (x + s, y), (x, y + s), (x + s, y + s).
void DrawWithEdge(image::PixelBuffer& pixels, int64_t x, int64_t y, int64_t edge,
                  const CellInk& ink);

// Draws `text` (code page 932, one line) with slot `slot` starting at (x, y). False after an
// error was reported (the font could not be created); what was drawn before stays.
bool DrawText(image::PixelBuffer& pixels, int64_t x, int64_t y, int64_t edge, const FontSlot& slot,
              std::string_view text);

// The glyph style a slot draws with.
GlyphStyle StyleOf(const FontSlot& slot);

}  // namespace corvane::text
