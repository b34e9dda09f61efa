// Composition of a display target: order, clearing, occlusion, nested sets, the skips, rules,
// tone and saturation, and the render workers.
#include <memory>

#include "compose/compose_fixture.h"
#include "layer/colour_adjust.h"
#include "runtime/error_report.h"
#include "runtime/render_workers.h"

namespace corvane::layer::testing {
namespace {

using Composition = ComposeFixture;

TEST_F(Composition, NothingIsComposedWithoutAMark) {
  Add("a", 1, 8, 6, 0xFF102030);
  TargetLayer().hasUpdate = 0;
  ASSERT_TRUE(ComposeTarget(Target(), 1, nullptr));
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_TRUE(TargetLayer().dirtyRect.empty());
}

TEST_F(Composition, OnlyTheMarkedAreaIsComposedAndAddedToTheDirtyRectangle) {
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF102030);
  ResetFrameUpdates();
  MarkDirty(a, {1, 2, 3, 4});
  ASSERT_TRUE(ComposeTarget(Target(), 1, nullptr));
  EXPECT_EQ(At(1, 2), 0xFF102030u);
  EXPECT_EQ(At(3, 4), 0xFF102030u);
  EXPECT_EQ(At(0, 2), 0u);
  EXPECT_EQ(At(4, 4), 0u);
  const LayerRect dirty = TargetLayer().dirtyRect;
  EXPECT_EQ(dirty.minX, 1);
  EXPECT_EQ(dirty.maxY, 4);
}

TEST_F(Composition, LaterAndHigherLayersAreDrawnAboveAndUncoveredAreasAreCleared) {
  Fill(TargetLayer(), 0x55555555);  // what an earlier frame left
  Add("low", 1, 4, 2, 0xFF0000FF);
  Add("high", 2, 2, 2, 0xFF00FF00);
  Add("same", 2, 1, 1, 0xFFFF0000);  // equal order, created later: above "high"
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(1, 0), 0xFF00FF00u);
  EXPECT_EQ(At(3, 1), 0xFF0000FFu);
  EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(Composition, AnOpaqueCoverHidesTheLayersBelowWhichAreNotDrawnAtAll) {
  // A toned layer below is drawn only if its adjusted copy gets built.
  ObjectNode* below = Add("below", 1, 8, 6, 0xFF808080);
  LayerOf(below)->tone = 0x404040;
  Add("cover", 2, 10, 8, 0xFF123456);
  LayerOf(DisplayTarget(0)->last_child)->x = -1;
  LayerOf(DisplayTarget(0)->last_child)->y = -1;
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(0, 0), 0xFF123456u);
  EXPECT_EQ(At(7, 5), 0xFF123456u);
  EXPECT_EQ(LayerOf(below)->adjustedPixels.get(), nullptr);
}

// What keeps a covering layer from hiding what lies below.
struct CoverCase {
  const char* what;
  void (*change)(Layer& cover);
};

TEST_F(Composition, ACoverThatMayLetAnythingThroughHidesNothing) {
  const CoverCase cases[] = {
      {"multiply", [](Layer& l) { l.blendMode = 3; }},
      {"below full opacity", [](Layer& l) { l.opacity = 255; }},
      {"alpha", [](Layer& l) { l.hasAlpha = 1; }},
      {"a rule in progress",
       [](Layer& l) {
         l.ruleLayerName = "nothing";
         l.ruleProgress = 100;
       }},
      {"short of the area", [](Layer& l) { l.x = 1; }},
  };
  for (const CoverCase& c : cases) {
    SetUp();
    ObjectNode* below = Add("below", 1, 8, 6, 0xFF808080);
    LayerOf(below)->tone = 0x404040;
    ObjectNode* cover = Add("cover", 2, 8, 6, 0xFF123456);
    c.change(*LayerOf(cover));
    ASSERT_TRUE(ComposeAll()) << c.what;
    EXPECT_NE(LayerOf(below)->adjustedPixels.get(), nullptr) << c.what;
  }
}

TEST_F(Composition, ALayerSetNeverCoversBecauseItsChildrenMayNot) {
  Fill(TargetLayer(), 0x55555555);
  Add("set/", 2, 8, 6, 0);
  Add("set/small", 1, 1, 1, 0xFF00FF00);
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(1, 0), 0u);  // cleared, not left from before
}

TEST_F(Composition, NestedSetsOffsetAndClipTheirChildren) {
  ObjectNode* set = Add("s/", 1, 3, 2, 0);
  LayerOf(set)->x = 2;
  LayerOf(set)->y = 1;
  ObjectNode* child = Add("s/c", 1, 5, 5, 0xFF0000FF);
  LayerOf(child)->x = -1;
  ObjectNode* group = Add("g/", 2, 0, 0, 0);  // 0 x 0: groups without clipping
  LayerOf(group)->x = 6;
  ObjectNode* wide = Add("g/w", 1, 3, 1, 0xFF00FF00);
  LayerOf(wide)->x = 1;  // at 7..9 of the target: cut by the target only
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(1, 1), 0u);
  EXPECT_EQ(At(2, 1), 0xFF0000FFu);
  EXPECT_EQ(At(4, 2), 0xFF0000FFu);
  EXPECT_EQ(At(5, 2), 0u);
  EXPECT_EQ(At(2, 3), 0u);
  EXPECT_EQ(At(7, 0), 0xFF00FF00u);
  EXPECT_EQ(At(6, 0), 0u);
  EXPECT_EQ(LayerOf(set)->hasAlpha, 1);  // visited while a target was composed
}

TEST_F(Composition, AHiddenSetHidesItsChildren) {
  ObjectNode* set = Add("s/", 1, 8, 6, 0);
  Add("s/c", 1, 8, 6, 0xFF0000FF);
  LayerOf(set)->visible = 0;
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(3, 3), 0u);
}

// A set recomposed into its own buffer (before an image operation reads it) draws a sized
// nested set from the nested set's own recomposed buffer, as opaque pixels with the nested set's
// opacity; a 0 x 0 group still draws its children in place.
TEST_F(Composition, ARecomposedSetDrawsItsNestedSetsFromTheirOwnBuffers) {
  ObjectNode* set = Add("s/", 1, 4, 2, 0);
  Add("s/bg", 1, 4, 2, 0xFFFF0000);
  ObjectNode* nested = Add("s/n/", 2, 2, 1, 0);
  LayerOf(nested)->x = 1;
  LayerOf(nested)->opacity = 128;
  LayerOf(nested)->hasAlpha = 1;  // as a frame that drew it in place left it
  Add("s/n/c", 1, 1, 1, 0xFF00FF00);
  Add("s/g/", 3, 0, 0, 0);
  LayerOf(Add("s/g/d", 1, 1, 1, 0xFF0000FF))->x = 3;
  ASSERT_TRUE(RecomposeLayerSet(set, 1, nullptr));
  const image::PixelBuffer& pixels = LayerOf(set)->basePixels;
  EXPECT_EQ(pixels.PixelAt(0, 0), 0xFFFF0000u);
  // Green over red at opacity 128: 0 + (255 x 128 >> 8), 255 + (-255 x 128 >> 8).
  EXPECT_EQ(pixels.PixelAt(1, 0), 0xFF7F7F00u);
  // The nested set's cleared pixel (every byte 0) over red, alpha byte included.
  EXPECT_EQ(pixels.PixelAt(2, 0), 0x7F7F0000u);
  EXPECT_EQ(pixels.PixelAt(3, 0), 0xFF0000FFu);
  EXPECT_EQ(pixels.PixelAt(1, 1), 0xFFFF0000u);
  EXPECT_EQ(LayerOf(nested)->basePixels.PixelAt(0, 0), 0xFF00FF00u);
  EXPECT_EQ(LayerOf(nested)->hasAlpha, 0);
  EXPECT_EQ(LayerOf(set)->hasAlpha, 0);
}

struct SkipCase {
  const char* what;
  void (*change)(Layer& layer);
};

TEST_F(Composition, SkippedLayersLeaveNoTrace) {
  const SkipCase cases[] = {
      {"invisible", [](Layer& l) { l.visible = 0; }},
      {"opacity 0", [](Layer& l) { l.opacity = 0; }},
      {"rule at progress 0",
       [](Layer& l) {
         l.ruleLayerName = "any";
         l.ruleProgress = 0;
       }},
      {"held as textures", [](Layer& l) { l.textureState = 1; }},
      {"no pixels", [](Layer& l) { l.basePixels.Release(); }},
      {"outside", [](Layer& l) { l.x = 8; }},
  };
  for (const SkipCase& c : cases) {
    SetUp();
    ObjectNode* node = Add("a", 1, 8, 6, 0xFF0000FF);
    c.change(*LayerOf(node));
    ASSERT_TRUE(ComposeAll()) << c.what;
    EXPECT_EQ(At(0, 0), 0u) << c.what;
  }
}

TEST_F(Composition, OpacityAndAlphaUseTheirForms) {
  Add("bg", 1, 8, 6, 0xFFC8C8C8);  // 200
  ObjectNode* faded = Add("faded", 2, 1, 1, 0xFF000000);
  LayerOf(faded)->opacity = 64;  // 200 + (-200 x 64 >> 8) = 150
  ObjectNode* alpha = Add("alpha", 3, 1, 1, 0x7F000000, true);
  LayerOf(alpha)->x = 1;  // w = 128: 100
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(ColourAt(0, 0), 0x969696u);
  EXPECT_EQ(ColourAt(1, 0), 0x646464u);
}

TEST_F(Composition, AHardRuleChangesExactlyThePixelsAtOrAboveTheEdge) {
  Add("bg", 1, 8, 6, 0xFF000000);
  ObjectNode* rule = Add("rule", 0, 4, 1, 0);
  LayerOf(rule)->visible = 0;
  for (int x = 0; x < 4; ++x) Put(*LayerOf(rule), x, 0, uint32_t(126 + x));  // 126..129
  ObjectNode* layer = Add("wipe", 2, 4, 1, 0xFFFFFFFF);
  LayerOf(layer)->ruleLayerName = "rule";
  LayerOf(layer)->ruleProgress = 128;
  LayerOf(layer)->ruleSharpness = 256;
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(ColourAt(0, 0), 0u);
  EXPECT_EQ(ColourAt(1, 0), 0u);
  EXPECT_EQ(ColourAt(2, 0), 0xFFFFFFu);
  EXPECT_EQ(ColourAt(3, 0), 0xFFFFFFu);
}

TEST_F(Composition, AMissingRuleLayerCountsAsNone) {
  ObjectNode* layer = Add("a", 1, 8, 6, 0xFF0000FF);
  LayerOf(layer)->ruleLayerName = "missing";
  LayerOf(layer)->ruleProgress = 10;
  ASSERT_TRUE(ComposeAll());
  EXPECT_EQ(At(4, 4), 0xFF0000FFu);
}

TEST_F(Composition, ARuleLayerOfAnotherSizeStopsTheCompositionWithItsError) {
  Add("rule", 0, 3, 3, 0);
  ObjectNode* layer = Add("a", 1, 4, 3, 0xFF0000FF);
  LayerOf(layer)->ruleLayerName = "rule";
  LayerOf(layer)->ruleProgress = 10;
  EXPECT_FALSE(ComposeAll());
  EXPECT_EQ(runtime::FirstError().id, 100310);
}

TEST_F(Composition, ToneAndSaturationDrawFromAnAdjustedCopyBuiltOncePerFrame) {
  ObjectNode* node = Add("a", 1, 8, 6, 0xFF3264C8);  // r 50, g 100, b 200
  Layer& layer = *LayerOf(node);
  layer.saturation = 0;
  ASSERT_TRUE(ComposeAll(nullptr, 7));
  EXPECT_EQ(ColourAt(0, 0), 0x747474u);  // (200 + 100 + 50) / 3 = 116
  EXPECT_EQ(layer.adjustedFrame, 7);
  const image::PixelBuffer* copy = layer.adjustedPixels.get();
  // Within the frame the copy is not rebuilt, even when the pixels below it changed.
  Fill(layer, 0xFF000000);
  ASSERT_TRUE(ComposeAll(nullptr, 7));
  EXPECT_EQ(ColourAt(0, 0), 0x747474u);
  EXPECT_EQ(layer.adjustedPixels.get(), copy);
  ASSERT_TRUE(ComposeAll(nullptr, 8));
  EXPECT_EQ(ColourAt(0, 0), 0u);
  // Back to neutral values: the loaded pixels again.
  layer.saturation = 128;
  Fill(layer, 0xFF3264C8);
  ASSERT_TRUE(ComposeAll(nullptr, 9));
  EXPECT_EQ(ColourAt(0, 0), 0x3264C8u);
}

struct AdjustCase {
  uint32_t pixel;
  int32_t tone, saturation;
  uint32_t result;
};

TEST(ColourAdjust, ToneThenSaturation) {
  const AdjustCase cases[] = {
      {0xFF3264C8, 0x808080, 0, 0xFF747474},    // grey: m in every channel
      {0x7F3264C8, 0x808080, 64, 0x7F536C9E},   // halfway to grey: x + ((m - x) x 64 >> 7)
      {0xFF0000C8, 0x404040, 128, 0xFF000064},  // 200 - (200 x 64 >> 7)
      {0xFF0000C8, 0xC0C0C0, 128, 0xFF7F7FE3},  // x + ((255 - x) x 64 >> 7)
      {0xFF3264C8, 0x8080FF, 128, 0xFF3264FE},  // blue only: 200 + (55 x 127 >> 7)
      // Saturation 256 of (b 200, g 100, r 50), m = 116: blue's bound (55 x 128 / 84 = 83) is
      // below red's (6400 / 66 = 96), so all three use u = 83.
      {0xFF3264C8, 0x808080, 256, 0xFF0759FE},
      // Each channel is tested with the whole u = 128 (m = 169): blue's bound is 11 x 128 / 75 =
      // 18, green's 10 x 128 / 76 = 16, red's -128 x 20 / -149 = 17, so u = 16 for all. Testing
      // green with u already lowered to 18 by blue would find it in range (255) and end at u = 17.
      {0xFF14F5F4, 0x808080, 256, 0xFF01FEFD},
      // Tone first (blue to 254), then saturation 0 of the toned pixel: (254 + 100 + 50) / 3.
      {0xFF3264C8, 0x8080FF, 0, 0xFF868686},
  };
  for (const AdjustCase& c : cases) {
    image::PixelBuffer from, to;
    ASSERT_TRUE(from.Resize(1, 1));
    ASSERT_TRUE(to.Resize(1, 1));
    for (int i = 0; i < 4; ++i) from.data()[i] = uint8_t(c.pixel >> (8 * i));
    AdjustColours(from, to, c.tone, c.saturation);
    EXPECT_EQ(to.PixelAt(0, 0), c.result)
        << std::hex << c.pixel << " tone " << c.tone << " saturation " << std::dec << c.saturation;
  }
}

// A scene with every form and several modes, composed without workers, with one and with four:
// the same bytes.
TEST_F(Composition, OneWorkerAndFourComposeTheSameFrame) {
  auto scene = [this] {
    SetUp();
    ASSERT_TRUE(CreateLayerTree(67, 45));
    const uint32_t colours[] = {0xFF204060, 0x80C01020, 0xFF7F7F7F, 0x20FFEEDD, 0xC0306090};
    for (int i = 0; i < 10; ++i) {
      ObjectNode* node =
          Add("l" + std::to_string(i), i + 1, 23 + 3 * i, 17 + 2 * i, colours[i % 5], i % 2 == 1);
      Layer& layer = *LayerOf(node);
      layer.x = (i * 13) % 40 - 5;
      layer.y = (i * 7) % 30 - 3;
      layer.blendMode = uint8_t((i * 5) % 19);
      layer.opacity = int16_t(i % 3 == 0 ? 256 : 90 + i);
      for (int32_t y = 0; y < layer.height; ++y) {
        for (int32_t x = 0; x < layer.width; ++x) {
          if ((x + y) % 3 == 0) Put(layer, x, y, uint32_t(x * 11 + y * 7) * 0x01030507u);
        }
      }
      if (i == 4) layer.tone = 0x60A0C0;
      if (i == 6) {
        ObjectNode* rule = Add("rule", 0, layer.width, layer.height, 0);
        LayerOf(rule)->visible = 0;
        for (int32_t x = 0; x < layer.width; ++x) Put(*LayerOf(rule), x, 0, uint32_t(x * 9));
        layer.ruleLayerName = "rule";
        layer.ruleProgress = 140;
        layer.ruleSharpness = 100;
      }
    }
  };
  std::vector<std::vector<uint8_t>> frames;
  runtime::RenderWorkers one, four;
  ASSERT_EQ(one.Start(1), runtime::RenderWorkers::StartResult::kOk);
  ASSERT_EQ(four.Start(4), runtime::RenderWorkers::StartResult::kOk);
  for (runtime::RenderWorkers* workers :
       {static_cast<runtime::RenderWorkers*>(nullptr), &one, &four}) {
    scene();
    ASSERT_TRUE(ComposeAll(workers));
    const image::PixelBuffer& b = TargetLayer().basePixels;
    frames.emplace_back(b.data(), b.data() + b.size_bytes());
  }
  EXPECT_EQ(frames[1], frames[0]);
  EXPECT_EQ(frames[2], frames[0]);
  EXPECT_NE(frames[0], std::vector<uint8_t>(frames[0].size(), 0));
}

}  // namespace
}  // namespace corvane::layer::testing
