// A rasteriser that draws synthetic glyphs, so that the pixels text drawing writes follow from
// the drawing rules alone. A test sets the ink function; faces remember the height and weight
// they were opened with.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"

namespace corvane::text::testing {

struct FakeFace {
  int32_t height;
  bool bold;
};

struct FakeRasterizer {
  // Whether the glyph of `ch` at face height `height` has ink at bitmap pixel (x, y).
  std::function<bool(char32_t ch, int32_t height, int32_t x, int32_t y)> ink =
      [](char32_t, int32_t, int32_t, int32_t) { return false; };
  std::vector<FakeFace> opened;
  std::vector<char32_t> drawn;
  bool fail_open = false;
};

inline FakeRasterizer& Fake() {
  static FakeRasterizer fake;
  return fake;
}

inline const platform::GlyphRasterizer& FakeTable() {
  static const platform::GlyphRasterizer table{
      [](const platform::FontFamily&, int32_t height, bool bold) -> void* {
        if (Fake().fail_open) return nullptr;
        Fake().opened.push_back({height, bold});
        return new FakeFace{height, bold};
      },
      [](void* face) { delete static_cast<FakeFace*>(face); },
      [](void* face, char32_t ch, uint8_t* ink, int32_t side) {
        Fake().drawn.push_back(ch);
        const int32_t height = static_cast<FakeFace*>(face)->height;
        for (int32_t y = 0; y < side; ++y) {
          for (int32_t x = 0; x < side; ++x) {
            ink[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] =
                Fake().ink(ch, height, x, y) ? 1 : 0;
          }
        }
        return true;
      }};
  return table;
}

inline platform::FontFamily Family(const std::string& name, uint8_t pitch, bool japanese = true) {
  platform::FontFamily f;
  f.name = name;
  f.pitch_class = pitch;
  f.non_japanese = japanese ? 0 : 1;
  f.file = "/synthetic/" + name;
  return f;
}

// Installs the fake with a list of three synthetic families: 0 fixed pitch, 1 proportional,
// 2 of another pitch class. Puts FreeType and the backend's families back at the end.
class SyntheticGlyphs {
 public:
  SyntheticGlyphs() {
    Fake() = FakeRasterizer{};
    SetGlyphRasterizer(&FakeTable());
    SetFontList({Family("fixed", platform::kPitchFixed),
                 Family("proportional", platform::kPitchVariable),
                 Family("other", platform::kPitchOther)});
  }
  ~SyntheticGlyphs() {
    SetGlyphRasterizer(nullptr);
    ResetFontSlots();
  }
};

}  // namespace corvane::text::testing
