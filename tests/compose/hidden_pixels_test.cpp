// Skipping what solid pixels above hide: random stacks of every form composed with and without
// the skipping give the same bytes, and the skipping really leaves hidden work undone.
#include <array>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compose/compose_fixture.h"
#include "compose/counting_kernels.h"
#include "layer/cover_scan.h"
#include "layer/cover_scan_blocks.h"
#include "runtime/render_workers.h"

namespace corvane::layer::testing {
namespace {

void PutPixel(Layer& layer, int32_t x, int32_t y, uint32_t pixel) {
  uint8_t* p = layer.basePixels.Row(y) + 4 * x;
  for (int c = 0; c < 4; ++c) p[c] = uint8_t(pixel >> (8 * c));
}

// --- Random stacks -----------------------------------------------------------------------------

// A layer's pixels: a grid of cells, each solid, clear, partly transparent (random alpha) or
// almost solid (254), with random colours, so that runs of solid pixels start and end anywhere.
void PaintCells(Layer& layer, std::mt19937& rng) {
  const int32_t w = layer.basePixels.width(), h = layer.basePixels.height();
  const int32_t cell_w = 1 + int32_t(rng() % 40), cell_h = 1 + int32_t(rng() % 12);
  std::vector<int> kinds(size_t((w / cell_w + 1) * (h / cell_h + 1)));
  for (int& kind : kinds) kind = int(rng() % 5);  // solid twice as often
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int kind = kinds[size_t((y / cell_h) * (w / cell_w + 1) + x / cell_w)];
      const uint32_t alpha = kind <= 1 ? 255u : kind == 2 ? 0u : kind == 3 ? rng() & 255u : 254u;
      PutPixel(layer, x, y, alpha << 24 | (rng() & 0xFFFFFFu));
    }
  }
}

// A rule picture: cells of one grey each, so that a hard edge passes whole cells at a time.
void PaintRule(Layer& rule, std::mt19937& rng) {
  const int32_t cell_w = 8 + int32_t(rng() % 24), cell_h = 1 + int32_t(rng() % 8);
  const int32_t across = rule.width / cell_w + 1;
  std::vector<uint32_t> greys(size_t(across * (rule.height / cell_h + 1)));
  for (uint32_t& grey : greys) grey = rng() & 255u;
  for (int32_t y = 0; y < rule.height; ++y) {
    for (int32_t x = 0; x < rule.width; ++x) {
      PutPixel(rule, x, y, greys[size_t((y / cell_h) * across + x / cell_w)] * 0x010101u);
    }
  }
}

class HiddenPixels : public ComposeFixture {
 protected:
  static constexpr int32_t kWidth = 333, kHeight = 150;

  // A stack built from `seed`: layers in the four forms, in several modes, at full and lower
  // opacity, with rules, tone, odd offsets and sizes, nested sets with and without a size.
  void BuildStack(uint32_t seed) {
    SetUp();
    ASSERT_TRUE(CreateLayerTree(kWidth, kHeight));
    std::mt19937 rng(seed);
    ObjectNode* rule = Add("rule", 0, 120, 70, 0);
    LayerOf(rule)->visible = 0;
    PaintRule(*LayerOf(rule), rng);
    const std::string parents[] = {"", "", "", "set/", "group/"};
    ObjectNode* set = Add("set/", 50, 200, 100, 0);
    LayerOf(set)->x = 37;
    LayerOf(set)->y = 13;
    Add("group/", 80, 0, 0, 0);  // a group that does not clip
    const int layers = 8 + int(rng() % 8);
    for (int i = 0; i < layers; ++i) {
      const std::string& parent = parents[rng() % 5];
      const bool ruled = rng() % 4 == 0;
      const int32_t w = ruled ? 120 : 1 + int32_t(rng() % (kWidth + 40));
      const int32_t h = ruled ? 70 : 1 + int32_t(rng() % (kHeight + 20));
      ObjectNode* node =
          Add(parent + "l" + std::to_string(i), 1 + rng() % 100, w, h, 0, rng() % 3 != 0);
      Layer& layer = *LayerOf(node);
      PaintCells(layer, rng);
      layer.x = int32_t(rng() % (kWidth + 40)) - 40;
      layer.y = int32_t(rng() % (kHeight + 20)) - 20;
      const int modes[] = {0, 0, 0, 0, 3, 1, 15, 16, 8};
      layer.blendMode = uint8_t(modes[rng() % 9]);
      layer.opacity = int16_t(rng() % 4 != 0 ? 256 : 1 + rng() % 255);
      if (rng() % 8 == 0) layer.tone = 0x60A0C0;
      if (ruled) {
        layer.ruleLayerName = "rule";
        const int32_t progress[] = {60, 128, 200, 255};
        const int32_t sharpness[] = {0, 100, 256, 256};
        layer.ruleProgress = int16_t(progress[rng() % 4]);
        layer.ruleSharpness = int16_t(sharpness[rng() % 4]);
        // Full weight only at opacity 256: at 255 the weight stops one short of it.
        const int16_t opacity[] = {256, 256, 255, 100};
        layer.opacity = opacity[rng() % 4];
      }
    }
    // What earlier frames left in the target.
    PaintCells(TargetLayer(), rng);
  }

  std::vector<uint8_t> Compose(uint32_t seed, HiddenPixelSkipping skip,
                               runtime::RenderWorkers* workers, const LayerRect& area) {
    BuildStack(seed);
    SetHiddenPixelSkipping(skip);
    ResetFrameUpdates();
    TargetLayer().drawRect = area;
    TargetLayer().hasUpdate = 1;
    const bool ok = ComposeTarget(Target(), 1, workers);
    SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
    EXPECT_TRUE(ok);
    const image::PixelBuffer& b = TargetLayer().basePixels;
    return {b.data(), b.data() + b.size_bytes()};
  }
};

constexpr BlendIsa kIsas[] = {BlendIsa::kReference, BlendIsa::kSse2, BlendIsa::kAvx2,
                              BlendIsa::kAvx512};

// The lanes' tests of 16 pixels against the plain ones, on blocks of random alpha and rule
// values, mostly 255 and 0 so that every mix of solid and not appears.
TEST(CoverLanes, EveryInstructionSetFindsTheSamePixels) {
  std::mt19937 rng(7);
  int32_t map[256];
  for (int32_t& w : map) w = int32_t(rng() % 3) * 200 - 100 + int32_t(rng() % 2) * 156;
  const CoverLanes& plain = *CoverLanesFor(BlendIsa::kReference);
  for (BlendIsa isa : kIsas) {
    const CoverLanes* lanes = CoverLanesFor(isa);
    if (!lanes) continue;
    for (int block = 0; block < 2000; ++block) {
      uint8_t pixels[64 + 4];
      for (uint8_t& b : pixels) {
        const uint32_t r = rng();
        b = r % 4 == 0 ? uint8_t(r >> 8) : r % 4 == 1 ? 0 : 255;
      }
      const uint8_t* at = pixels + block % 5;  // any alignment
      EXPECT_EQ(lanes->solid_block(at), plain.solid_block(at)) << BlendIsaName(isa);
      EXPECT_EQ(lanes->full_weight_block(at, map), plain.full_weight_block(at, map))
          << BlendIsaName(isa);
    }
  }
}

TEST_F(HiddenPixels, RandomStacksComposeToTheSameBytesWithAndWithoutSkipping) {
  runtime::RenderWorkers two;
  ASSERT_EQ(two.Start(2), runtime::RenderWorkers::StartResult::kOk);
  const LayerRect areas[] = {{0, 0, kWidth - 1, kHeight - 1}, {21, 7, 290, 130}};
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const LayerRect& area = areas[seed % 2];
    runtime::RenderWorkers* workers = seed % 3 == 0 ? &two : nullptr;
    // Every band drawn in pieces, or only those where much is hidden.
    const HiddenPixelSkipping mode =
        seed % 4 == 0 ? HiddenPixelSkipping::kWhereWorthwhile : HiddenPixelSkipping::kEveryBand;
    // The scan looks at pixels with each instruction set's lanes in turn (where the processor
    // lacks one, with the kernels' own).
    const BlendIsa wanted = kIsas[(seed + seed / 4) % std::size(kIsas)];
    const BlendIsa isa = UseCoverScanIsa(wanted) ? wanted : ActiveBlendIsa();
    const std::vector<uint8_t> plain = Compose(seed, HiddenPixelSkipping::kOff, nullptr, area);
    const std::vector<uint8_t> skipped = Compose(seed, mode, workers, area);
    UseCoverScanIsa(ActiveBlendIsa());
    ASSERT_EQ(plain.size(), skipped.size());
    size_t first_difference = 0;
    while (first_difference < plain.size() && plain[first_difference] == skipped[first_difference])
      ++first_difference;
    EXPECT_EQ(first_difference, plain.size())
        << "seed " << seed << " (" << BlendIsaName(isa) << "): pixel ("
        << first_difference / 4 % kWidth << ", " << first_difference / 4 / kWidth << ") byte "
        << first_difference % 4;
  }
}

// --- What is drawn -----------------------------------------------------------------------------

// A layer that hides part of a lower one, and how many of the lower one's pixels are drawn.
struct HideCase {
  const char* what;
  void (*make_top)(Layer& top);  // the top layer, 64 x 4, alpha and mode 0 at first
  bool low_opaque;               // the lower layer writes the alpha byte (opaque form)
  int64_t low_drawn;             // of 64 x 4
};

void SolidLeftHalf(Layer& top) {
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      PutPixel(top, x, y, x < 32 ? 0xFF112233 : 0x80112233);
    }
  }
}

TEST_F(HiddenPixels, WorkThatSolidPixelsAboveHideIsNotDone) {
  const HideCase cases[] = {
      {"solid left half", SolidLeftHalf, false, 32 * 4},
      {"solid left half over an op that writes alpha", SolidLeftHalf, true, 64 * 4},
      {"all solid but one pixel per row",
       [](Layer& top) {
         for (int32_t y = 0; y < 4; ++y) {
           for (int32_t x = 0; x < 64; ++x) Put(top, x, y, x == 40 ? 0xFE112233 : 0xFF112233);
         }
       },
       false, 16 * 4},  // the block of 16 that holds it is drawn whole
      // A copy of the whole area is found before drawing (the lower layer is left out); one
      // pixel short of it, the copy hides the blocks it fills, alpha bytes and all.
      {"an opaque copy one pixel short of the area",
       [](Layer& top) {
         top.hasAlpha = 0;
         top.x = 1;
       },
       true, 16 * 4},
      {"a copy at opacity 255 hides nothing",
       [](Layer& top) {
         top.hasAlpha = 0;
         top.x = 1;
         top.opacity = 255;
       },
       false, 64 * 4},
      {"solid pixels in another mode hide nothing",
       [](Layer& top) {
         SolidLeftHalf(top);
         top.blendMode = 6;
       },
       false, 64 * 4},
      {"solid pixels below opacity 256 hide nothing",
       [](Layer& top) {
         SolidLeftHalf(top);
         top.opacity = 200;
       },
       false, 64 * 4},
  };
  const KernelSet counting = CountingKernels();
  for (const HideCase& c : cases) {
    std::vector<uint8_t> frames[2];
    for (bool skip : {false, true}) {
      SetUp();
      ASSERT_TRUE(CreateLayerTree(64, 4));
      Layer& low = *LayerOf(Add("low", 1, 64, 4, 0x80405060, !c.low_opaque));
      low.blendMode = 3;
      Layer& top = *LayerOf(Add("top", 2, 64, 4, 0xFF112233, true));
      c.make_top(top);
      DrawCount::counts = {{&low, 0}, {&top, 0}};
      SetHiddenPixelSkipping(skip ? HiddenPixelSkipping::kEveryBand : HiddenPixelSkipping::kOff);
      MarkLayerDirty(Target());
      ASSERT_TRUE(ComposeTarget(Target(), 1, nullptr, counting)) << c.what;
      SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
      EXPECT_EQ(DrawCount::Of(&low), skip ? c.low_drawn : 64 * 4) << c.what;
      EXPECT_EQ(DrawCount::Of(&top), (64 - top.x) * 4) << c.what;
      const image::PixelBuffer& b = TargetLayer().basePixels;
      frames[skip].assign(b.data(), b.data() + b.size_bytes());
    }
    EXPECT_EQ(frames[0], frames[1]) << c.what;
  }
}

// By default a band is drawn in pieces only where much of it is hidden: a layer solid all over
// hides the five below, one solid in a single block of many does not pay for looking.
TEST_F(HiddenPixels, BandsAreDrawnInPiecesWhereMuchIsHidden) {
  struct Case {
    int32_t solid_blocks;  // of the top layer's 8, from the left
    int64_t low_drawn;     // of 5 x 128 x 4
  };
  const Case cases[] = {{8, 0}, {1, 5 * 128 * 4}};
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(CreateLayerTree(128, 4));
    DrawCount::counts.clear();
    for (int i = 0; i < 5; ++i) {
      DrawCount::counts.push_back(
          {LayerOf(Add("low" + std::to_string(i), 1 + i, 128, 4, 0x80405060, true)), 0});
    }
    Layer& top = *LayerOf(Add("top", 9, 128, 4, 0x80112233, true));
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 16 * c.solid_blocks; ++x) Put(top, x, y, 0xFF112233);
    }
    MarkLayerDirty(Target());
    ASSERT_TRUE(ComposeTarget(Target(), 1, nullptr, CountingKernels()));
    int64_t low_drawn = 0;
    for (const auto& [layer, count] : DrawCount::counts) low_drawn += count;
    EXPECT_EQ(low_drawn, c.low_drawn) << c.solid_blocks;
  }
}

// A hard rule wipe at full weight replaces the colour where the rule has come: a lower layer
// that keeps the alpha byte is not drawn there.
TEST_F(HiddenPixels, AFinishedPartOfARuleWipeHidesWhatIsBelow) {
  ASSERT_TRUE(CreateLayerTree(64, 2));
  Layer& low = *LayerOf(Add("low", 1, 64, 2, 0x80405060, true));
  Layer& rule = *LayerOf(Add("rule", 0, 64, 2, 0));
  rule.visible = 0;
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 64; ++x) Put(rule, x, y, x < 16 ? 200 : 20);  // the left block has come
  }
  Layer& wipe = *LayerOf(Add("wipe", 2, 64, 2, 0xFF0000FF));
  wipe.ruleLayerName = "rule";
  wipe.ruleProgress = 128;
  wipe.ruleSharpness = 256;
  DrawCount::counts = {{&low, 0}};
  SetHiddenPixelSkipping(HiddenPixelSkipping::kEveryBand);
  MarkLayerDirty(Target());
  ASSERT_TRUE(ComposeTarget(Target(), 1, nullptr, CountingKernels()));
  SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
  EXPECT_EQ(DrawCount::Of(&low), 48 * 2);
  EXPECT_EQ(ColourAt(3, 1), 0x0000FFu);
}

}  // namespace
}  // namespace corvane::layer::testing
