// The drawing rules with synthetic glyphs: coverage ramp and blending, cells without ink, the
// gradient, edge effects, skipped cells, advances by pitch class, the glyph cache.
#include "text/text_drawing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "image/pixel_buffer.h"
#include "layer/layer.h"
#include "runtime/error_report.h"
#include "support/quiet_headless.h"
#include "text/effect_text.h"
#include "text_test_support.h"

namespace corvane::text {
namespace {

using testing::Fake;
using testing::SyntheticGlyphs;

constexpr int32_t kFixedFace = 0;
constexpr int32_t kProportionalFace = 1;
constexpr int32_t kOtherFace = 2;
const std::string kHiraganaA = "\x82\xa0";  // あ

FontSlot PlainSlot(int32_t size, int32_t cell_height, bool antialias, uint32_t colour) {
  FontSlot slot;
  slot.faceIndex = kFixedFace;
  slot.size = size;
  slot.cellHeight = cell_height;
  slot.antialias = antialias ? 1 : 0;
  slot.colour1 = static_cast<int32_t>(colour);
  slot.colour2 = static_cast<int32_t>(colour);
  slot.gradientKind = 0;
  return slot;
}

// Every bitmap pixel inked.
bool FullInk(char32_t, int32_t, int32_t, int32_t) {
  return true;
}

class TextDrawing : public ::testing::Test {
 protected:
  corvane::testing::QuietHeadless headless_;
  SyntheticGlyphs glyphs_;
};

// The antialiased blend of every alpha 0..255 with every ink count 0..16, against the formula
// computed with plain divisions: a' = w + a - ((w a) >> 8) - 1, c' = c + (g - c) w / (a' + 1).
// Two cell widths put every ink count both in groups of four pixels and in a row's last pixels.
TEST_F(TextDrawing, AntialiasedPixelsFollowTheCoverageRampAndBlend) {
  // Cell column cx covers a 4 x 4 block with cx % 17 ink sub-pixels, on every row.
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) {
    return (y % 4) * 4 + (x % 4) < (x / 4) % 17;
  };
  const int32_t kRows = 256;
  auto before = [](int32_t column, int32_t row) {
    return static_cast<uint32_t>(row) << 24 |
           static_cast<uint32_t>((row * 37 + column) & 0xFF) << 16 |
           static_cast<uint32_t>(255 - row) << 8 | static_cast<uint32_t>(row ^ (column * 9));
  };
  const uint32_t kColour = 0x3080F0;
  for (int32_t size : {17, 20}) {
    ClearGlyphCache();
    image::PixelBuffer pixels = MakePixels(size, kRows, 0);
    Fill(pixels, before);
    ASSERT_TRUE(DrawText(pixels, 0, 0, 0, PlainSlot(size, kRows, true, kColour), "A"));
    for (int32_t row = 0; row < kRows; ++row) {
      for (int32_t column = 0; column < size; ++column) {
        const uint32_t old = before(column, row);
        const int k = column % 17;
        const int w = std::min(255, 18 * k) + 1;
        const int a = static_cast<int>(old >> 24);
        const int a2 = (w + a - ((w * a) >> 8) - 1) & 0xFF;
        uint32_t expected = static_cast<uint32_t>(a2) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
          const int c = static_cast<int>((old >> shift) & 0xFF);
          const int g = static_cast<int>((kColour >> shift) & 0xFF);
          expected |= static_cast<uint32_t>(c + (g - c) * w / (a2 + 1)) << shift;
        }
        ASSERT_EQ(pixels.PixelAt(column, row), expected)
            << "size " << size << " k " << k << " alpha " << a;
      }
    }
  }
}

// Without ink an antialiased pixel has weight 1: its alpha stays and its colour moves by
// (g - c) / (a + 1), so a transparent pixel takes the gradient colour and an opaque one keeps
// its own.
TEST_F(TextDrawing, CellPixelsWithoutInkAreBlendedWithWeightOne) {
  struct Case {
    uint32_t before;
    uint32_t after;
  } cases[] = {
      {0x00000000, 0x00FF8040},
      {0xFF123456, 0xFF123456},
      {0x01000000, 0x017F4020},  // (255 - 0) / 2 = 127, 128 / 2, 64 / 2
      {0x03FF8040, 0x03FF8040},
  };
  for (const Case& c : cases) {
    image::PixelBuffer pixels = MakePixels(2, 2, c.before);
    ASSERT_TRUE(DrawText(pixels, 0, 0, 0, PlainSlot(2, 2, true, 0xFF8040), "A"));
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 2; ++x)
        EXPECT_EQ(pixels.PixelAt(x, y), c.after) << std::hex << c.before;
    }
  }
}

// Without antialiasing ink takes the colour at alpha 255; the cell's other pixels stay, or
// become opaque black with the opaque cell. The 3 x 4 cell reads bitmap row 2 on cell row 3
// (3 x 3 / 4).
TEST_F(TextDrawing, OneBitCellsWriteInkAndOptionallyAnOpaqueCell) {
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) { return x == 1 && y == 2; };
  for (uint8_t opaque : {0, 1}) {
    image::PixelBuffer pixels = MakePixels(5, 5, 0x40102030);
    FontSlot slot = PlainSlot(3, 4, false, 0x00FF00);
    slot.opaqueCell = opaque;
    ASSERT_TRUE(DrawText(pixels, 1, 0, 0, slot, "A"));
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        const bool in_cell = x >= 1 && x < 4 && y < 4;
        uint32_t expected = 0x40102030;
        if (x == 2 && y == 3) {
          expected = 0xFF00FF00;
        } else if (in_cell && opaque) {
          expected = 0xFF000000;
        }
        EXPECT_EQ(pixels.PixelAt(x, y), expected) << x << "," << y << " opaque " << int(opaque);
      }
    }
  }
}

// Corners as top-left, top-right, bottom-left, bottom-right for every kind and variant; the
// variants 4..8 repeat variant 0.
TEST_F(TextDrawing, GradientCornersFollowKindAndVariant) {
  const char* kTable[9][4] = {
      {"AAAA", "AAAA", "AAAA", "AAAA"}, {"AABB", "ABAB", "BBAA", "BABA"},
      {"BBAA", "BABA", "AABB", "ABAB"}, {"ABAB", "BBAA", "BABA", "AABB"},
      {"BABA", "AABB", "ABAB", "BBAA"}, {"AMMB", "MBAM", "BMMA", "MABM"},
      {"MABM", "AMMB", "MBAM", "BMMA"}, {"BMMA", "MABM", "AMMB", "MBAM"},
      {"MBAM", "BMMA", "MABM", "AMMB"},
  };
  Fake().ink = FullInk;
  const uint32_t a = 0x102030;
  const uint32_t b = 0xF0E0D1;
  const uint32_t m = 0x808080;  // 0x30 + (0xD1 - 0x30) / 2 = 0x80
  auto colour = [&](char c) { return 0xFF000000u | (c == 'A' ? a : c == 'B' ? b : m); };
  for (int kind = 0; kind <= 8; ++kind) {
    for (int variant = 0; variant <= 8; ++variant) {
      const char* corners = kTable[kind][variant <= 3 ? variant : 0];
      image::PixelBuffer pixels = MakePixels(5, 4, 0);
      FontSlot slot = PlainSlot(5, 4, false, a);
      slot.colour2 = static_cast<int32_t>(b);
      slot.gradientKind = static_cast<uint8_t>(kind);
      slot.gradientVariant = static_cast<uint8_t>(variant);
      ASSERT_TRUE(DrawText(pixels, 0, 0, 0, slot, "A"));
      const std::string where =
          "kind " + std::to_string(kind) + " variant " + std::to_string(variant);
      EXPECT_EQ(pixels.PixelAt(0, 0), colour(corners[0])) << where;
      EXPECT_EQ(pixels.PixelAt(4, 0), colour(corners[1])) << where;
      EXPECT_EQ(pixels.PixelAt(0, 3), colour(corners[2])) << where;
      EXPECT_EQ(pixels.PixelAt(4, 3), colour(corners[3])) << where;
    }
  }
}

// Down the edges and across each row the colour is interpolated with divisions truncating
// toward zero; a colour 2 of -1 stands for colour 1; the midpoint truncates toward zero too.
TEST_F(TextDrawing, GradientInterpolatesWithTruncatingDivisions) {
  Fake().ink = FullInk;
  struct Case {
    const char* what;
    int32_t colour1, colour2;
    int kind;
    int32_t width, height;
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> pixels;
  } cases[] = {
      // Top A, bottom B: red 255 r / 4; green 255 - 255 r / 4 = 255 + (-255 r) / 4.
      {"vertical",
       0x00FF00,
       0xFF00FF,
       1,
       3,
       5,
       {{{1, 0}, 0x00FF00},
        {{1, 1}, 0x3FC03F},
        {{1, 2}, 0x7F807F},
        {{1, 3}, 0xBF40BF},
        {{1, 4}, 0xFF00FF}}},
      // Left A, right B.
      {"horizontal",
       0xFF0000,
       0x0000FF,
       3,
       5,
       2,
       {{{0, 1}, 0xFF0000},
        {{1, 1}, 0xC0003F},
        {{2, 1}, 0x80007F},
        {{3, 1}, 0x4000BF},
        {{4, 1}, 0x0000FF}}},
      // A M / M B with M = 0x7F: row 1 runs from 63 to 191.
      {"diagonal",
       0x000000,
       0x0000FF,
       5,
       4,
       3,
       {{{0, 1}, 0x00003F}, {{1, 1}, 0x000069}, {{2, 1}, 0x000094}, {{3, 1}, 0x0000BF}}},
      // Midpoint of 0x10 and 0x01: 16 + (-15) / 2 = 9.
      {"midpoint", 0x000010, 0x000001, 5, 2, 2, {{{1, 0}, 0x000009}, {{0, 1}, 0x000009}}},
      {"colour 2 of -1", 0x123456, -1, 1, 2, 3, {{{0, 2}, 0x123456}, {{1, 1}, 0x123456}}},
      // A one-pixel cell has the top-left colour.
      {"single pixel", 0x445566, 0x000000, 2, 1, 1, {{{0, 0}, 0x000000}}},
  };
  for (const Case& c : cases) {
    image::PixelBuffer pixels = MakePixels(c.width, c.height, 0);
    FontSlot slot = PlainSlot(c.width, c.height, false, 0);
    slot.colour1 = c.colour1;
    slot.colour2 = c.colour2;
    slot.gradientKind = static_cast<uint8_t>(c.kind);
    ASSERT_TRUE(DrawText(pixels, 0, 0, 0, slot, "A")) << c.what;
    for (const auto& [at, rgb] : c.pixels) {
      EXPECT_EQ(pixels.PixelAt(at.first, at.second), 0xFF000000u | rgb)
          << c.what << " at " << at.first << "," << at.second;
    }
  }
}

// The set of inked pixels after drawing a one-pixel glyph at (15, 15) with each edge level.
TEST_F(TextDrawing, EdgeEffectsDrawCopiesAtTheirOffsets) {
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) { return x == 0 && y == 0; };
  using Points = std::set<std::pair<int32_t, int32_t>>;
  struct Case {
    int64_t edge;
    Points inked;
  } cases[] = {
      {0, {{15, 15}}},
      {-5, {{15, 15}}},
      {3, {{18, 15}, {15, 12}, {15, 15}, {15, 18}, {12, 15}}},
      {10, {{25, 15}, {15, 5}, {15, 15}, {15, 25}, {5, 15}}},
      {11, {{16, 15}, {15, 16}, {16, 16}}},
      {12, {{17, 15}, {15, 17}, {17, 17}}},  // a shadow of 2 and no face
  };
  for (const Case& c : cases) {
    image::PixelBuffer pixels = MakePixels(40, 40, 0);
    ASSERT_TRUE(DrawText(pixels, 15, 15, c.edge, PlainSlot(3, 3, false, 0xFFFFFF), "A"));
    EXPECT_EQ(InkedPoints(pixels), c.inked) << "edge " << c.edge;
  }
}

// A copy whose cell reaches outside the layer is skipped whole; the others are drawn.
TEST_F(TextDrawing, CellsNotWhollyInsideTheLayerAreSkipped) {
  Fake().ink = FullInk;
  struct Case {
    int64_t x, y, edge;
    size_t inked;
  } cases[] = {
      {6, 4, 0, 16},  // touches the right and bottom edges exactly
      {7, 4, 0, 0},
      {6, 5, 0, 0},
      {-1, 0, 0, 0},
      {0, -1, 0, 0},
      {0, 0, 1, 16 + 4 + 4},  // the copies at x - 1 and y - 1 go; x + 1, y + 1 and x, y stay
      {int64_t{1} << 62, 0, 0, 0},
      {0, 0, INT64_MAX, 0},
  };
  for (const Case& c : cases) {
    image::PixelBuffer pixels = MakePixels(10, 8, 0);
    ASSERT_TRUE(DrawText(pixels, c.x, c.y, c.edge, PlainSlot(4, 4, false, 0xFFFFFF), "A"));
    EXPECT_EQ(InkedPoints(pixels).size(), c.inked) << c.x << "," << c.y << " edge " << c.edge;
  }
}

// Fixed pitch: half the size for one byte, the size for two. Proportional: the rightmost ink
// column of the bitmap / 4 + 4 (at most the size), the height from the topmost ink row. Other
// pitch: at most 4.
TEST_F(TextDrawing, AdvanceAndHeightFollowThePitchClass) {
  // Ink in columns 0..37 from row 20 down (for any face height).
  Fake().ink = [](char32_t ch, int32_t, int32_t x, int32_t y) {
    return ch != U' ' && x <= (ch == U'W' ? 100 : 37) && y >= 20 && y < 60;
  };
  struct Case {
    const char* what;
    int32_t face, size, cell_height;
    bool antialias;
    std::string character;
    int32_t advance, height;
  } cases[] = {
      {"fixed, one byte", kFixedFace, 20, 18, true, "a", 10, 18},
      {"fixed, two bytes", kFixedFace, 20, 18, true, kHiraganaA, 20, 18},
      {"fixed, odd size", kFixedFace, 21, 18, false, "a", 10, 18},
      // Bitmap side (80 & ~31) + 64 = 128: height (128 - 20) / 4 + 4 = 31.
      {"proportional", kProportionalFace, 20, 40, true, "a", 13, 31},
      {"proportional, cell caps the height", kProportionalFace, 20, 24, true, "a", 13, 24},
      {"proportional, size caps the advance", kProportionalFace, 20, 40, true, "W", 20, 31},
      // The division by 4 holds without antialiasing too (side (80 & ~31) + 64 as well).
      {"proportional, one bit", kProportionalFace, 20, 40, false, kHiraganaA, 13, 31},
      {"proportional, no ink", kProportionalFace, 20, 40, true, " ", 4, 4},
      {"other pitch", kOtherFace, 20, 18, true, kHiraganaA, 4, 18},
      {"other pitch, small", kOtherFace, 3, 18, true, "a", 3, 18},
      {"size 0", kFixedFace, 0, 18, true, kHiraganaA, 0, 18},
  };
  for (const Case& c : cases) {
    GlyphStyle style{c.face, c.size, c.cell_height, false, c.antialias};
    const Glyph* glyph = GlyphSetFor(style).Get(c.character);
    ASSERT_NE(glyph, nullptr) << c.what;
    EXPECT_EQ(glyph->advance, c.advance) << c.what;
    EXPECT_EQ(glyph->height, c.height) << c.what;
  }
}

// Each character is drawn at the sum of the advances before it.
TEST_F(TextDrawing, CharactersFollowEachOtherByTheirAdvances) {
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) { return x == 0 && y == 0; };
  image::PixelBuffer pixels = MakePixels(20, 4, 0);
  ASSERT_TRUE(DrawText(pixels, 1, 0, 0, PlainSlot(4, 4, false, 0xFFFFFF), "a" + kHiraganaA + "a"));
  EXPECT_EQ(InkedPoints(pixels), (std::set<std::pair<int32_t, int32_t>>{{1, 0}, {3, 0}, {7, 0}}));
}

// Bitmap rows map onto cell rows by size / cell height; columns one to one.
TEST_F(TextDrawing, BitmapRowsAreMappedOntoTheCellBySizeOverCellHeight) {
  struct Case {
    int32_t cell_height;
    bool antialias;
    std::set<std::pair<int32_t, int32_t>> inked;
  } cases[] = {
      {8, false, {{0, 2}, {3, 2}, {0, 3}, {3, 3}}},  // row 1 of the bitmap is cell rows 2 and 3
      {2, false, {}},                                // cell rows read bitmap rows 0 and 2
      {8, true, {{0, 2}, {3, 2}, {0, 3}, {3, 3}}},
  };
  for (const Case& c : cases) {
    // Row 1 of the glyph at cell scale, columns 0 and 3.
    Fake().ink = [aa = c.antialias](char32_t, int32_t, int32_t x, int32_t y) {
      const int32_t scale = aa ? 4 : 1;
      return y / scale == 1 && (x / scale == 0 || x / scale == 3);
    };
    ClearGlyphCache();
    image::PixelBuffer pixels = MakePixels(4, 8, 0xFF000000);
    ASSERT_TRUE(DrawText(pixels, 0, 0, 0, PlainSlot(4, c.cell_height, c.antialias, 0xFFFFFF), "A"));
    EXPECT_EQ(InkedPoints(pixels), c.inked) << c.cell_height << " aa " << c.antialias;
  }
}

TEST_F(TextDrawing, ZeroSizesDrawNothing) {
  Fake().ink = FullInk;
  for (auto [size, cell_height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
    image::PixelBuffer pixels = MakePixels(8, 8, 0);
    ASSERT_TRUE(DrawText(pixels, 0, 0, 3, PlainSlot(size, cell_height, true, 0xFFFFFF), "AB"));
    EXPECT_TRUE(InkedPoints(pixels).empty()) << size << "x" << cell_height;
    EXPECT_EQ(pixels.PixelAt(0, 0), 0u);
  }
}

// A redraw takes its glyphs from the cache; another size or weight rasterises again, another
// colour does not. Antialiased faces are opened at four times the size.
TEST_F(TextDrawing, GlyphsAreCachedPerStyle) {
  Fake().ink = FullInk;
  image::PixelBuffer pixels = MakePixels(64, 64, 0);
  FontSlot slot = PlainSlot(8, 8, true, 0xFFFFFF);
  ASSERT_TRUE(DrawText(pixels, 0, 0, 0, slot, "abab"));
  EXPECT_EQ(Fake().drawn, (std::vector<char32_t>{U'a', U'b'}));
  slot.colour1 = 0x123456;
  slot.gradientKind = 3;
  ASSERT_TRUE(DrawText(pixels, 0, 0, 2, slot, "ba"));
  EXPECT_EQ(Fake().drawn.size(), 2u);
  slot.size = 9;
  ASSERT_TRUE(DrawText(pixels, 0, 0, 0, slot, "a"));
  slot.bold = 1;
  ASSERT_TRUE(DrawText(pixels, 0, 0, 0, slot, "a"));
  EXPECT_EQ(Fake().drawn.size(), 4u);
  ASSERT_EQ(Fake().opened.size(), 3u);
  EXPECT_EQ(Fake().opened[0].height, 32);
  EXPECT_EQ(Fake().opened[1].height, 36);
  EXPECT_FALSE(Fake().opened[1].bold);
  EXPECT_TRUE(Fake().opened[2].bold);
}

// A lead byte at the end of the text is a character of its own with no glyph: nothing is read
// past the end, and it still takes its advance.
TEST_F(TextDrawing, ATrailingLeadByteDrawsNothingAndReadsNoFurther) {
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) { return x == 0 && y == 0; };
  const std::string text = "a\x82";
  image::PixelBuffer pixels = MakePixels(12, 4, 0);
  ASSERT_TRUE(DrawText(pixels, 0, 0, 0, PlainSlot(4, 4, false, 0xFFFFFF),
                       std::string_view(text.data(), text.size())));
  EXPECT_EQ(Fake().drawn, (std::vector<char32_t>{U'a'}));
  EXPECT_EQ(InkedPoints(pixels), (std::set<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(TextDrawing, AFontThatCannotBeCreatedStopsWith102040) {
  runtime::ResetErrorReporting();
  Fake().fail_open = true;
  image::PixelBuffer pixels = MakePixels(8, 8, 0);
  EXPECT_FALSE(DrawText(pixels, 0, 0, 0, PlainSlot(4, 4, true, 0xFFFFFF), "a"));
  EXPECT_EQ(runtime::FirstError().id, 102040);
  EXPECT_EQ(pixels.PixelAt(0, 0), 0u);
  runtime::ResetErrorReporting();
}

// The image operation's request: the slot it names, the layer's own image, hasAlpha set.
TEST_F(TextDrawing, EffectTextDrawsIntoTheLayerWithTheRequestedSlot) {
  Fake().ink = [](char32_t, int32_t, int32_t x, int32_t y) { return x == 0 && y == 0; };
  layer::Layer target;
  ASSERT_TRUE(target.basePixels.Resize(10, 10));
  Slot(3) = PlainSlot(4, 4, false, 0x00AA00);
  EffectTextRequest request;
  request.target = &target;
  request.x = 2;
  request.y = 3;
  request.slot = 3;
  request.text = "aa";
  ASSERT_TRUE(DrawEffectText(request));
  EXPECT_EQ(target.hasAlpha, 1);
  EXPECT_EQ(target.basePixels.PixelAt(2, 3), 0xFF00AA00u);
  EXPECT_EQ(target.basePixels.PixelAt(4, 3), 0xFF00AA00u);
  EXPECT_EQ(InkedPoints(target.basePixels).size(), 2u);
}

}  // namespace
}  // namespace corvane::text
