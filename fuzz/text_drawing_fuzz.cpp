// Text drawing from any bytes: a script's string (any code page 932 bytes, cut anywhere) drawn
// with any slot settings, edge level and position into a small layer. Glyphs come from a
// synthetic rasteriser, so the run is fast and needs no font files.
//
// Input: size, cell height, flags (bit 0 antialias, bit 1 opaque cell, bit 2 bold, bits 4-5
// the pitch class of the face), gradient kind, gradient variant, edge, x, y (signed bytes),
// then the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/pixel_buffer.h"
#include "platform/fonts.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text/text_drawing.h"

namespace {

using namespace corvane;

struct Face {
  int32_t height;
};

void* Open(const platform::FontFamily&, int32_t height, bool) {
  return new Face{height};
}
void Close(void* face) {
  delete static_cast<Face*>(face);
}
// Ink from a hash of the character and the position, inside the face's height.
bool Draw(void* face, char32_t ch, uint8_t* ink, int32_t side) {
  const int32_t h = static_cast<Face*>(face)->height;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint32_t v = (static_cast<uint32_t>(ch) * 2654435761u) ^ uint32_t(x * 73 + y * 151);
      ink[size_t(y) * size_t(side) + size_t(x)] = x < h && y < h && (v >> 7) % 3 == 0;
    }
  }
  return true;
}
const platform::GlyphRasterizer kSynthetic{Open, Close, Draw};

void Install() {
  static bool done = false;
  if (done) return;
  done = true;
  text::SetGlyphRasterizer(&kSynthetic);
  std::vector<platform::FontFamily> families(3);
  const uint8_t pitches[] = {platform::kPitchFixed, platform::kPitchVariable,
                             platform::kPitchOther};
  for (int i = 0; i < 3; ++i) {
    families[size_t(i)].name = "face" + std::to_string(i);
    families[size_t(i)].pitch_class = pitches[i];
  }
  text::SetFontList(std::move(families));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  Install();
  text::FontSlot slot;
  // Sizes up to 64 keep each run short; the rules do not change with the size.
  slot.size = data[0] % 65;
  slot.cellHeight = data[1] % 65;
  slot.antialias = data[2] & 1;
  slot.opaqueCell = (data[2] >> 1) & 1;
  slot.bold = (data[2] >> 2) & 1;
  slot.faceIndex = ((data[2] >> 4) & 3) % 3;
  slot.gradientKind = data[3] % 9;
  slot.gradientVariant = data[4] % 9;
  slot.colour1 = 0x123456;
  slot.colour2 = data[3] & 0x80 ? -1 : 0xFEDCBA;
  const int64_t edge = static_cast<int8_t>(data[5]);
  const int64_t x = static_cast<int8_t>(data[6]);
  const int64_t y = static_cast<int8_t>(data[7]);
  image::PixelBuffer pixels;
  if (!pixels.Resize(96, 72)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
  text::DrawText(pixels, x, y, edge, slot, text);
  return 0;
}
