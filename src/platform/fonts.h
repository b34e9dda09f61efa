// Fonts: the typeface families scripts may choose, and a rasteriser that draws one character of
// a face into a square 1-bit-per-byte bitmap. Families come from fontconfig on a desktop; the
// headless backend offers a fixed set (the IPA Japanese faces and DejaVu, by path) so that text
// drawn in tests and CI has the same pixels on every machine. Both lists end with the Windows
// face names games ask for ("ＭＳ ゴシック", "Arial", ...), each standing for the closest installed
// family of the same script and pitch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::platform {

// Pitch classes as scripts see them.
constexpr uint8_t kPitchFixed = 0;     // every character advances by a fixed step
constexpr uint8_t kPitchVariable = 1;  // proportional (or no pitch stated)
constexpr uint8_t kPitchOther = 255;

struct FontFamily {
  std::string name;          // code page 932, as scripts name it
  uint8_t non_japanese = 1;  // 0 when the family covers Japanese
  uint8_t pitch_class = kPitchVariable;
  std::string file;        // the face file behind it (UTF-8 host path)
  int32_t face_index = 0;  // face within a collection file
  std::string stands_for;  // for a Windows face name: the installed family used, else ""
};

// The families of the running backend, in a stable order, each name once. The list is built on
// the first call per backend kind and kept.
const std::vector<FontFamily>& FontFamilies();

// The two sets, for tests and tools: the fixed set and the desktop's fontconfig families (both
// with the Windows names appended).
std::vector<FontFamily> FixedFontSet();
std::vector<FontFamily> SystemFontSet();

// Appends the Windows face names that `families` does not hold yet, each mapped to the closest
// family of the same script and pitch (a name whose script and pitch no family has is left out).
void AppendWindowsFaceNames(std::vector<FontFamily>* families);

// A rasteriser: small table of functions so that tests can put synthetic glyphs in its place.
// A face is opened for a pixel height, the height of its character cell from the top of the
// ascent to the bottom of the descent. draw clears `ink` (side x side bytes, row-major) and sets
// 1 where the character, drawn with its cell's top-left at (0, 0), has ink; false when the face
// cannot draw it (the bitmap then stays clear).
struct GlyphRasterizer {
  void* (*open_face)(const FontFamily& family, int32_t pixel_height, bool bold);  // null: failed
  void (*close_face)(void* face);
  bool (*draw_glyph)(void* face, char32_t character, uint8_t* ink, int32_t side);
};

// The FreeType rasteriser.
const GlyphRasterizer& FreeTypeRasterizer();

}  // namespace corvane::platform
