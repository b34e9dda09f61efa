// Japanese text drawn with the real fonts of the headless set: ink lands in the cells the
// advances give, and cells without ink on a transparent layer take the colour but stay clear.
#include <gtest/gtest.h>

#include "layer/layer.h"
#include "support/quiet_headless.h"
#include "text/effect_text.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text_test_support.h"

namespace corvane::text {
namespace {

class RealFontDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGlyphRasterizer(nullptr);
    ResetFontSlots();
  }
  void TearDown() override { ResetFontSlots(); }
  corvane::testing::QuietHeadless headless_;
};

int OpaqueInk(const image::PixelBuffer& pixels, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int n = 0;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) n += (pixels.PixelAt(x, y) >> 24) == 0xFF;
  }
  return n;
}

TEST_F(RealFontDrawing, JapaneseTextInksConsecutiveCells) {
  layer::Layer target;
  ASSERT_TRUE(target.basePixels.Resize(100, 34));
  FontSlot& slot = Slot(0);
  slot.size = 28;
  slot.cellHeight = 30;
  slot.colour1 = 0x2040FF;
  slot.colour2 = 0x2040FF;
  EffectTextRequest request;
  request.target = &target;
  request.x = 2;
  request.y = 1;
  request.text = "\x82\xa0\x8a\xbf\x83\x41";  // あ漢ア
  const uint64_t before = RasterisedCount();
  ASSERT_TRUE(DrawEffectText(request));
  EXPECT_EQ(RasterisedCount() - before, 3u);
  const image::PixelBuffer& p = target.basePixels;
  for (int cell = 0; cell < 3; ++cell) {
    const int32_t left = 2 + 28 * cell;
    EXPECT_GT(OpaqueInk(p, left, left + 28, 1, 31), 40) << "cell " << cell;
  }
  for (int32_t y = 0; y < 34; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const uint32_t px = p.PixelAt(x, y);
      const bool in_cells = x >= 2 && x < 86 && y >= 1 && y < 31;
      if (in_cells) {
        ASSERT_EQ(px & 0xFFFFFF, 0x2040FFu) << x << "," << y;
      } else {
        ASSERT_EQ(px, 0u) << x << "," << y;
      }
    }
  }
  // A redraw with another colour rasterises nothing again.
  slot.colour1 = 0xFFFFFF;
  ASSERT_TRUE(DrawEffectText(request));
  EXPECT_EQ(RasterisedCount() - before, 3u);
}

}  // namespace
}  // namespace corvane::text
