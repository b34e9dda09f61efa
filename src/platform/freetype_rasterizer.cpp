// Glyphs through FreeType: outlines rendered in monochrome, the way a system font engine draws
// non-antialiased text into a 1-bit bitmap. A face opened for pixel height H is scaled so that
// its Windows cell (the OS/2 table's usWinAscent + usWinDescent) is H pixels tall, which is what
// a font requested with height H gives on the system game scripts were written for; the
// baseline lies usWinAscent below the cell's top.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <mutex>

#include "platform/fonts.h"

namespace corvane::platform {
namespace {

FT_Library Library() {
  static std::once_flag once;
  static FT_Library library = nullptr;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}

struct OpenFace {
  FT_Face face = nullptr;
  int32_t baseline = 0;      // pixels from the cell's top
  FT_Pos bold_strength = 0;  // 26.6 widening of the outline; 0 for normal weight
};

void* OpenFaceFor(const FontFamily& family, int32_t pixel_height, bool bold) {
  FT_Library library = Library();
  if (!library || pixel_height <= 0 || family.file.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, family.file.c_str(), family.face_index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  long ascent = face->ascender;
  long descent = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM;
    descent = 0;
  }
  const long cell_units = ascent + descent;
  // 26.6 em size that makes the cell pixel_height tall.
  const FT_F26Dot6 em =
      (static_cast<long long>(pixel_height) * 64 * face->units_per_EM + cell_units / 2) /
      cell_units;
  if (FT_Set_Char_Size(face, 0, em > 0 ? em : 1, 72, 72) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* open = new OpenFace;
  open->face = face;
  open->baseline = static_cast<int32_t>(
      (static_cast<long long>(ascent) * pixel_height + cell_units / 2) / cell_units);
  // Synthetic bold widens strokes by about a 24th of the height, like a system's fake bold.
  open->bold_strength = bold ? (static_cast<FT_Pos>(pixel_height) * 64) / 24 : 0;
  return open;
}

void CloseFace(void* handle) {
  auto* open = static_cast<OpenFace*>(handle);
  if (!open) return;
  FT_Done_Face(open->face);
  delete open;
}

bool DrawGlyph(void* handle, char32_t character, uint8_t* ink, int32_t side) {
  std::memset(ink, 0, static_cast<size_t>(side) * static_cast<size_t>(side));
  auto* open = static_cast<OpenFace*>(handle);
  if (!open) return false;
  FT_Face face = open->face;
  const FT_UInt index = FT_Get_Char_Index(face, character);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && open->bold_strength > 0) {
    FT_Outline_EmboldenXY(&slot->outline, open->bold_strength, 0);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int32_t left = slot->bitmap_left;
  const int32_t top = open->baseline - slot->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int32_t y = top + static_cast<int32_t>(row);
    if (y < 0 || y >= side) continue;
    const uint8_t* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* out = ink + static_cast<size_t>(y) * static_cast<size_t>(side);
    for (unsigned col = 0; col < bitmap.width; ++col) {
      const int32_t x = left + static_cast<int32_t>(col);
      if (x < 0 || x >= side) continue;
      if (bits[col >> 3] & (0x80 >> (col & 7))) out[x] = 1;
    }
  }
  return true;
}

}  // namespace

const GlyphRasterizer& FreeTypeRasterizer() {
  static const GlyphRasterizer rasterizer{OpenFaceFor, CloseFace, DrawGlyph};
  return rasterizer;
}

}  // namespace corvane::platform
