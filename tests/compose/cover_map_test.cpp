// Coverage maps: the spans and margin each row's map holds, the forms in which clear pixels do
// nothing, that frames composed with maps are byte for byte those composed without (also after
// pixels change between frames, and on one worker or four), what the maps leave unread, and when a
// map is built and dropped.
#include "layer/cover_map.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include "compose/compose_fixture.h"
#include "compose/counting_kernels.h"
#include "layer/draw_plan.h"
#include "runtime/render_workers.h"

namespace corvane::layer::testing {
namespace {

// --- The map -----------------------------------------------------------------------------------

TEST(CoverMap, EachRowHoldsItsShownSpanAndItsMargin) {
  struct Case {
    const char* what;
    std::vector<uint32_t> row;
    CoverRow want;
  };
  // {shown_lo, shown_hi, set_lo, set_hi, margin}; an empty shown span is 0, 0.
  const Case cases[] = {
      {"all zero", {0, 0, 0, 0}, {0, 0, 4, 4, 0}},
      {"clear with colour", {0, 0x00FFFFFF, 0x00000001, 0}, {0, 0, 1, 3, 0}},
      {"one shown pixel", {0, 0x00123456, 0x01000000, 0, 0}, {2, 3, 1, 3, 0}},
      {"shown at both ends", {0xFF000000, 0, 0, 0x80000000}, {0, 4, 1, 4, 0xFF000000}},
      {"transparent grey around",
       {0x00808080, 0x00808080, 0xFF102030, 0x00808080},
       {2, 3, 2, 3, 0x00808080}},
      {"one solid colour", {0xFF112233, 0xFF112233, 0xFF112233}, {0, 3, 3, 3, 0xFF112233}},
      {"the margin inside",
       {0, 0xFF000000, 0, 0x00000005, 0xFF000000, 0x00000007},
       {1, 5, 1, 6, 0}},
  };
  for (const Case& c : cases) {
    image::PixelBuffer buffer;
    const int32_t width = int32_t(c.row.size());
    ASSERT_TRUE(buffer.Resize(width, 2));
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t y = 0; y < 2; ++y) {
        const uint32_t pixel = y == 0 ? c.row[size_t(x)] : 0xFFFFFFFFu;
        for (int k = 0; k < 4; ++k) buffer.Row(y)[4 * x + k] = uint8_t(pixel >> (8 * k));
      }
    }
    CoverMap map;
    // Only the first row: the second lies outside the size described.
    ASSERT_TRUE(BuildCoverMap(buffer, width, 1, &map));
    ASSERT_EQ(map.rows.size(), 1u);
    const CoverRow& r = map.rows[0];
    EXPECT_EQ(r.shown_lo, c.want.shown_lo) << c.what;
    EXPECT_EQ(r.shown_hi, c.want.shown_hi) << c.what;
    EXPECT_EQ(r.set_lo, c.want.set_lo) << c.what;
    EXPECT_EQ(r.set_hi, c.want.set_hi) << c.what;
    EXPECT_EQ(r.margin, c.want.margin) << c.what;
    EXPECT_TRUE(map.Describes(buffer, width, 1)) << c.what;
    EXPECT_FALSE(map.Describes(buffer, width, 2)) << c.what;
  }
}

// The claim is exact: where it holds, a clear source pixel of any colour leaves every destination
// as it is in the plain kernels; where it does not, some destination changes.
TEST(CoverMap, ClearPixelsDoNothingExactlyWhereClaimed) {
  const KernelSet& plain = *KernelsFor(BlendIsa::kReference);
  std::mt19937 rng(5);
  constexpr int32_t kPixels = 256 * 4;
  std::vector<uint8_t> dst(4 * kPixels + 4), src(4 * kPixels + 4), rule(4 * kPixels + 4);
  for (int32_t i = 0; i < kPixels; ++i) {
    for (int c = 0; c < 4; ++c) {
      dst[size_t(4 * i + c)] = uint8_t(i + 85 * c);  // every value in every channel
      src[size_t(4 * i + c)] = c == 3 ? 0 : uint8_t(rng());
      rule[size_t(4 * i + c)] = uint8_t(i);
    }
  }
  const BlendForm forms[] = {BlendForm::kOpaque, BlendForm::kAlpha, BlendForm::kRule,
                             BlendForm::kRuleAlpha};
  for (BlendForm form : forms) {
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
      for (int32_t opacity : {256, 255, 128}) {
        int32_t map[256];
        BuildRuleWeightMap(128, 64, opacity, map);
        BlendParams params;
        params.opacity = opacity;
        params.map = map;
        std::vector<uint8_t> out = dst;
        SelectKernel(plain, form, mode, opacity)(out.data(), src.data(), rule.data(), params,
                                                 kPixels);
        EXPECT_EQ(ClearDoesNothing(form, mode, opacity), out == dst)
            << "form " << int(form) << " mode " << mode << " opacity " << opacity;
      }
    }
  }
}

// --- Frames with and without maps --------------------------------------------------------------

class CoverMaps : public ComposeFixture {
 protected:
  static constexpr int32_t kWidth = 300, kHeight = 90;

  void TearDown() override {
    SetCoverMaps(true);
    SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
    ComposeFixture::TearDown();
  }

  // Paints a figure: zero bytes, transparent grey or clear pixels of any colour around a rectangle
  // of cells (solid, clear, partly transparent, zero), so that rows have long margins.
  static void PaintFigure(Layer& layer, std::mt19937& rng) {
    const int32_t w = layer.basePixels.width(), h = layer.basePixels.height();
    const int32_t x0 = int32_t(rng() % uint32_t(w)), y0 = int32_t(rng() % uint32_t(h));
    const int32_t x1 = x0 + int32_t(rng() % uint32_t(w - x0 + 1));
    const int32_t y1 = y0 + int32_t(rng() % uint32_t(h - y0 + 1));
    const uint32_t around = rng() % 3;  // zero, transparent grey, or clear of any colour
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t pixel = around == 0 ? 0 : around == 1 ? 0x00808080u : rng() & 0xFFFFFFu;
        if (x >= x0 && x < x1 && y >= y0 && y < y1) {
          const uint32_t kind = uint32_t((x / 7 + y / 3) % 4);
          const uint32_t alpha = kind == 0 ? 255u : kind == 1 ? 0u : rng() & 255u;
          pixel = kind == 3 && rng() % 2 ? 0 : alpha << 24 | (rng() & 0xFFFFFFu);
        }
        Put(layer, x, y, pixel);
      }
    }
  }

  // A stack in every form, random modes and opacities, rules, tone, odd offsets and sizes, and
  // layers inside a sized set.
  void BuildStack(std::mt19937& rng) {
    ASSERT_TRUE(CreateLayerTree(kWidth, kHeight));
    ObjectNode* rule = Add("rule", 0, 160, 60, 0);
    LayerOf(rule)->visible = 0;
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 160; ++x) Put(*LayerOf(rule), x, y, (x * 3 + y) % 256 * 0x010101u);
    }
    ObjectNode* set = Add("set/", 50, 200, 60, 0);
    LayerOf(set)->x = 31;
    LayerOf(set)->y = 9;
    const int layers = 6 + int(rng() % 6);
    for (int i = 0; i < layers; ++i) {
      const bool ruled = rng() % 4 == 0;
      const std::string name = (rng() % 4 == 0 ? "set/l" : "l") + std::to_string(i);
      const int32_t w = ruled ? 160 : 1 + int32_t(rng() % (kWidth + 30));
      const int32_t h = ruled ? 60 : 1 + int32_t(rng() % (kHeight + 10));
      Layer& layer = *LayerOf(Add(name, 1 + rng() % 40, w, h, 0, rng() % 5 != 0));
      PaintFigure(layer, rng);
      layer.x = int32_t(rng() % (kWidth + 30)) - 30;
      layer.y = int32_t(rng() % (kHeight + 10)) - 10;
      RandomLook(layer, rng, 3, ruled);
    }
  }

  // A frame drawn the plainest way (no maps, nothing skipped), or with maps and `skip`.
  std::vector<uint8_t> Frame(int64_t frame, bool maps, HiddenPixelSkipping skip,
                             runtime::RenderWorkers* workers) {
    SetCoverMaps(maps);
    SetHiddenPixelSkipping(maps ? skip : HiddenPixelSkipping::kOff);
    EXPECT_TRUE(ComposeAll(workers, frame));
    SetCoverMaps(true);
    SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
    ResetFrameUpdates();
    const image::PixelBuffer& b = TargetLayer().basePixels;
    return {b.data(), b.data() + b.size_bytes()};
  }

  // Changes some layers between frames: new pixels (marked as every writer marks them), or
  // another mode, opacity or place, which need no new map.
  void ChangeSome(std::mt19937& rng) {
    for (ObjectNode* node = Target()->first_child; node; node = node->next_sibling) {
      Layer* layer = LayerOf(node);
      if (!layer || node->is_group || !layer->visible || rng() % 2 != 0) continue;
      switch (rng() % 4) {
        case 0:
        case 3:
          PaintFigure(*layer, rng);
          layer->adjustedPixels.reset();
          break;
        case 1:
          layer->opacity = int16_t(rng() % 2 ? 256 : 100);
          layer->blendMode = uint8_t(rng() % kBlendModeCount);
          break;
        default:
          layer->x += 17;
          break;
      }
    }
  }
};

TEST_F(CoverMaps, FramesAreTheSameWithAndWithoutMapsAsPixelsChange) {
  runtime::RenderWorkers four;
  ASSERT_EQ(four.Start(4), runtime::RenderWorkers::StartResult::kOk);
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SetUp();
    std::mt19937 rng(seed);
    BuildStack(rng);
    // Solid pixels' hiding in every band (pieces of rows drawn with the maps) or where it pays.
    const HiddenPixelSkipping skip =
        seed % 2 ? HiddenPixelSkipping::kEveryBand : HiddenPixelSkipping::kWhereWorthwhile;
    for (int64_t frame = 1; frame <= 5; ++frame) {
      const std::vector<uint8_t> plain = Frame(frame, false, skip, nullptr);
      const std::vector<uint8_t> mapped = Frame(frame, true, skip, nullptr);
      const std::vector<uint8_t> mapped_on_four = Frame(frame, true, skip, &four);
      ASSERT_EQ(plain.size(), mapped.size());
      size_t at = 0;
      while (at < plain.size() && plain[at] == mapped[at]) ++at;
      EXPECT_EQ(at, plain.size()) << "seed " << seed << " frame " << frame << ": pixel ("
                                  << at / 4 % kWidth << ", " << at / 4 / kWidth << ")";
      EXPECT_EQ(mapped_on_four, mapped) << "seed " << seed << " frame " << frame;
      ChangeSome(rng);
    }
  }
}

// --- What is read, and when maps are built ------------------------------------------------------

TEST_F(CoverMaps, ClearStretchesAndMarginsAreNotReadOnceTheMapIsBuilt) {
  struct Case {
    const char* what;
    uint32_t margin;  // the pixels around the figure
    int16_t opacity;
    uint8_t mode;
    int64_t read_per_row;  // of 600, once the map is built
  };
  const Case cases[] = {
      // Clear pixels at full opacity weigh 1 and are drawn from a buffer of the margin's value:
      // the 100 on the left are read (too few to be worth a call of their own), the 400 on the
      // right are not.
      {"mode 0 at opacity 256", 0, 256, 0, 200},
      {"transparent grey, mode 0 at opacity 256", 0x00808080, 256, 0, 200},
      {"multiply at opacity 256", 0, 256, 3, 200},
      // Clear pixels do nothing: only the figure is drawn.
      {"mode 0 at opacity 200", 0x00808080, 200, 0, 100},
      {"add at opacity 256", 0, 256, 1, 100},
      // A margin that is not clear is drawn from its value all the same.
      {"an opaque margin", 0xFF405060, 256, 0, 200},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(CreateLayerTree(600, 3));
    Layer& figure = *LayerOf(Add("figure", 1, 600, 3, c.margin, true));
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 100; x < 200; ++x) Put(figure, x, y, 0x80112233);
    }
    figure.opacity = c.opacity;
    figure.blendMode = c.mode;
    std::vector<uint8_t> frames[2];
    for (int64_t frame = 1; frame <= 3; ++frame) {
      DrawCount::counts = {{&figure, 0}};
      MarkLayerDirty(Target());
      ASSERT_TRUE(ComposeTarget(Target(), frame, nullptr, CountingKernels())) << c.what;
      // The map is built in the first frame after one that saw the pixels unchanged.
      EXPECT_EQ(DrawCount::Of(&figure), 3 * (frame == 1 ? 600 : c.read_per_row))
          << c.what << " frame " << frame;
      const image::PixelBuffer& b = TargetLayer().basePixels;
      if (frame != 2) frames[frame == 3].assign(b.data(), b.data() + b.size_bytes());
    }
    EXPECT_EQ(frames[0], frames[1]) << c.what;
  }
}

TEST_F(CoverMaps, AMapIsBuiltForPixelsUnchangedSinceAnEarlierFrameAndDroppedWhenTheyChange) {
  ASSERT_TRUE(CreateLayerTree(32, 4));
  ObjectNode* node = Add("l", 1, 32, 4, 0x80102030, true);
  Layer& layer = *LayerOf(node);
  Layer& mask = *LayerOf(Add("mask", 0, 32, 4, 0x000000FF));
  mask.visible = 0;
  auto built = [&] { return layer.adjustedPixels.cover().state == CoverMap::State::kBuilt; };
  auto compose = [&](int64_t frame) {
    ASSERT_TRUE(ComposeAll(nullptr, frame));
    ResetFrameUpdates();
  };
  compose(1);
  EXPECT_FALSE(built());
  compose(1);  // the same frame again (a second window, say)
  EXPECT_FALSE(built());
  compose(2);
  EXPECT_TRUE(built());

  // Pixels changed before every frame: never built.
  for (int64_t frame = 3; frame < 8; ++frame) {
    Put(layer, 0, 0, 0x01000000u * uint32_t(frame));
    layer.adjustedPixels.reset();
    compose(frame);
    EXPECT_FALSE(built()) << frame;
  }

  // Every writer of the layer code drops it.
  struct Writer {
    const char* what;
    bool (*write)(Layer& layer, const Layer& mask);
  };
  const Writer writers[] = {
      {"allocate", [](Layer& l, const Layer&) { return AllocateLayerPixels(l, 32, 4, "l"); }},
      {"mask", [](Layer& l, const Layer& m) { return ApplyMask(l, m); }},
      {"resize", [](Layer& l, const Layer&) { return ResizeImage(l, 30, 4, "l"); }},
      {"load", [](Layer& l, const Layer&) { return LoadLayerImage(l, ""); }},
  };
  int64_t frame = 10;
  for (const Writer& w : writers) {
    compose(frame++);
    compose(frame++);
    ASSERT_TRUE(built()) << w.what;
    EXPECT_TRUE(w.write(layer, mask)) << w.what;
    EXPECT_FALSE(built()) << w.what;
  }

  // Tone draws from an adjusted copy and opaque layers have no alpha: neither gets a map.
  layer.tone = 0x907060;
  compose(frame++);
  compose(frame++);
  EXPECT_FALSE(built());
  layer.tone = 0x808080;
  layer.hasAlpha = 0;
  compose(frame++);
  compose(frame++);
  EXPECT_FALSE(built());
}

}  // namespace
}  // namespace corvane::layer::testing
