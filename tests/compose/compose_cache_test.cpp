// Keeping the bottom of a frame: random stacks changed in random ways between many frames give
// every frame byte for byte as composed without the kept pixels (one worker and four, with and
// without hidden-pixel skipping); what a frame reads once its bottom is kept; when the kept
// pixels are made, used and freed; and that every writer of a layer's pixels renews their
// generation.
#include "layer/compose_cache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compose/compose_fixture.h"
#include "compose/counting_kernels.h"
#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"
#include "runtime/render_workers.h"

namespace corvane::layer::testing {
namespace {

class ComposeCacheTest : public ComposeFixture {
 public:
  Layer& Named(const std::string& name) {
    for (ObjectNode* node = Target()->first_child; node; node = node->next_sibling) {
      if (node->name == name) return *LayerOf(node);
    }
    ADD_FAILURE() << "no layer " << name;
    return TargetLayer();
  }
  void AddNamed(const std::string& name, int64_t order) {
    Add(name, order, 4, 4, 0x80FF0000, true);
  }
  LayerRect area_;

 protected:
  static constexpr int32_t kWidth = 260, kHeight = 84;

  void TearDown() override {
    SetComposeCache(true);
    SetCoverMaps(true);
    SetHiddenPixelSkipping(HiddenPixelSkipping::kWhereWorthwhile);
    ComposeFixture::TearDown();
  }

  ComposeCache* Cache() { return TargetLayer().composeCache.get(); }
  int32_t Started() { return Cache() ? Cache()->last_started : 0; }

  // Cells of solid, clear, partly transparent and almost solid pixels in random colours.
  static void PaintCells(Layer& layer, std::mt19937& rng) {
    const int32_t w = layer.basePixels.width(), h = layer.basePixels.height();
    const int32_t cell_w = 1 + int32_t(rng() % 40), cell_h = 1 + int32_t(rng() % 12);
    const uint32_t salt = rng();
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t cell = uint32_t(x / cell_w) * 7919u + uint32_t(y / cell_h) * 104729u;
        const uint32_t kind = (cell ^ salt) % 5;
        const uint32_t alpha = kind <= 1 ? 255u : kind == 2 ? 0u : kind == 3 ? rng() & 255u : 254u;
        Put(layer, x, y, alpha << 24 | (rng() & 0xFFFFFFu));
      }
    }
  }

  // Pixels written the ways the engine's writers write them: allocated anew and drawn, masked,
  // resized, or drawn over in place and marked as every writer marks.
  void WritePixels(ObjectNode* node, std::mt19937& rng) {
    Layer& layer = *LayerOf(node);
    MarkLayerDirty(node);
    switch (rng() % 4) {
      case 0:
        ASSERT_TRUE(AllocateLayerPixels(layer, layer.width, layer.height, node->name));
        PaintCells(layer, rng);
        break;
      case 1: {
        Layer& mask = *LayerOf(mask_);
        if (mask.width != layer.width || mask.height != layer.height) {
          ASSERT_TRUE(AllocateLayerPixels(mask, layer.width, layer.height, "mask"));
          PaintCells(mask, rng);
        }
        ASSERT_TRUE(ApplyMask(layer, mask));
        break;
      }
      case 2:
        if (!layer.ruleLayerName.empty()) break;  // a rule layer must keep its size
        ASSERT_TRUE(ResizeImage(layer, std::max(1, layer.width + int32_t(rng() % 21) - 10),
                                layer.height, node->name));
        break;
      default:
        PaintCells(layer, rng);
        layer.adjustedPixels.reset();
        break;
    }
    MarkLayerDirty(node);
  }

  ObjectNode* AddLayer(std::mt19937& rng) {
    const bool ruled = rng() % 5 == 0;
    const std::string name = (rng() % 4 == 0 ? "set/l" : "l") + std::to_string(next_name_++);
    // Mostly large, as pictures in games are: the bottom is kept only where drawing it reads
    // more than copying it would.
    const bool small = rng() % 4 == 0;
    const int32_t w = ruled ? 150 : 1 + int32_t(rng() % (small ? 60 : kWidth + 20));
    const int32_t h = ruled ? 60 : 1 + int32_t(rng() % (small ? 30 : kHeight + 10));
    ObjectNode* node = Add(name, 10 + rng() % 100, w, h, 0, rng() % 6 != 0);
    Layer& layer = *LayerOf(node);
    PaintCells(layer, rng);
    layer.x = int32_t(rng() % (kWidth + 20)) - 20;
    layer.y = int32_t(rng() % (kHeight + 10)) - 10;
    if (!small) {
      layer.x /= 4;
      layer.y /= 4;
    }
    RandomLook(layer, rng, 2, ruled);
    return node;
  }

  // A rule picture, a mask, a sized set, mostly an opaque background, and layers in every form.
  void BuildStack(std::mt19937& rng) {
    ASSERT_TRUE(CreateLayerTree(kWidth, kHeight));
    next_name_ = 0;
    ObjectNode* rule = Add("rule", 0, 150, 60, 0);
    LayerOf(rule)->visible = 0;
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 150; ++x)
        Put(*LayerOf(rule), x, y, (x * 5 + y * 3) % 256 * 0x010101u);
    }
    mask_ = Add("mask", 0, 1, 1, 0);
    LayerOf(mask_)->visible = 0;
    if (rng() % 4 != 0) Add("bg", 1, kWidth, kHeight, 0xFF000000u | (rng() & 0xFFFFFFu));
    ObjectNode* set = Add("set/", 50, 200, 60, 0);
    LayerOf(set)->x = 31;
    LayerOf(set)->y = 9;
    const int layers = 4 + int(rng() % 6);
    for (int i = 0; i < layers; ++i) AddLayer(rng);
  }

  // The drawable layers, bottom first (the set's children in its place).
  std::vector<ObjectNode*> Layers() {
    std::vector<ObjectNode*> out;
    for (ObjectNode* node = Target()->first_child; node; node = node->next_sibling) {
      if (node->is_group) {
        for (ObjectNode* c = node->first_child; c; c = c->next_sibling) out.push_back(c);
      } else if (node != mask_ && node->name != "rule") {
        out.push_back(node);
      }
    }
    return out;
  }

  // One random change, mostly near the top of the stack, as games change their frames.
  void ChangeSomething(std::mt19937& rng) {
    std::vector<ObjectNode*> layers = Layers();
    if (layers.empty()) {
      AddLayer(rng);
      return;
    }
    const size_t n = layers.size();
    const size_t index = rng() % 3 == 0 ? rng() % n : n - 1;
    ObjectNode* node = layers[index];
    Layer& layer = *LayerOf(node);
    switch (rng() % 12) {
      case 0:
      case 1:
        WritePixels(node, rng);
        break;
      case 2:
        layer.opacity = int16_t(std::min<uint32_t>(256, uint32_t(layer.opacity) + rng() % 40));
        if (layer.opacity == 256) layer.opacity = int16_t(rng() % 64);
        break;
      case 3:
        layer.x += int32_t(rng() % 9) - 4;
        layer.y += int32_t(rng() % 5) - 2;
        break;
      case 4:
        layer.blendMode = uint8_t(rng() % kBlendModeCount);
        break;
      case 5:
        if (layer.ruleLayerName.empty()) {
          layer.opacity = int16_t(1 + rng() % 256);
        } else {
          layer.ruleProgress = int16_t((layer.ruleProgress + 16 + rng() % 32) % 257);
        }
        break;
      case 6:
        // From one adjusted copy to another as often as to and from none.
        if (rng() % 2) {
          layer.tone = rng() % 3 == 0 ? 0x808080 : int32_t(rng() & 0xFFFFFF);
        } else {
          layer.saturation = rng() % 3 == 0 ? 128 : int32_t(rng() % 257);
        }
        break;
      case 7:
        layer.visible = !layer.visible;
        break;
      case 8:
        ReorderLayer(node, int64_t(rng() % 120));
        break;
      case 9:
        AddLayer(rng);
        break;
      case 10:
        DeleteLayerNode(node);
        break;
      default:
        break;  // only the area changes
    }
  }

  // Composes a frame over `area` with the cache off (nothing skipped, no maps: the plainest
  // way), then with the cache on after spoiling the area, and returns whether they match.
  ::testing::AssertionResult FrameMatches(int64_t frame, const LayerRect& area,
                                          HiddenPixelSkipping skip,
                                          runtime::RenderWorkers* workers) {
    Layer& target = TargetLayer();
    auto compose = [&](bool cached) {
      target.drawRect = area;
      target.hasUpdate = 1;
      SetComposeCache(cached);
      SetCoverMaps(cached);
      SetHiddenPixelSkipping(cached ? skip : HiddenPixelSkipping::kOff);
      const bool ok = ComposeTarget(Target(), frame, cached ? workers : nullptr);
      SetComposeCache(true);
      return ok;
    };
    if (!compose(false)) return ::testing::AssertionFailure() << "plain frame failed";
    const image::PixelBuffer& b = target.basePixels;
    const std::vector<uint8_t> plain(b.data(), b.data() + b.size_bytes());
    // What was in the area before must not matter.
    for (int64_t y = std::max<int64_t>(0, area.minY);
         y <= std::min<int64_t>(kHeight - 1, area.maxY); ++y) {
      for (int64_t x = std::max<int64_t>(0, area.minX);
           x <= std::min<int64_t>(kWidth - 1, area.maxX); ++x) {
        Put(target, int32_t(x), int32_t(y), 0xA5C3E7F1u);
      }
    }
    if (!compose(true)) return ::testing::AssertionFailure() << "cached frame failed";
    for (size_t at = 0; at < plain.size(); ++at) {
      if (plain[at] != b.data()[at]) {
        return ::testing::AssertionFailure()
               << "pixel (" << at / 4 % kWidth << ", " << at / 4 / kWidth << ") byte " << at % 4
               << ": " << int(b.data()[at]) << ", not " << int(plain[at]) << "; started from "
               << Started() << " kept ops";
      }
    }
    return ::testing::AssertionSuccess();
  }

  LayerRect RandomArea(std::mt19937& rng) {
    if (rng() % 3 != 0) return WholeArea(kWidth, kHeight);
    const int64_t x0 = rng() % kWidth, y0 = rng() % kHeight;
    return {x0, y0, x0 + int64_t(rng() % (kWidth - x0)), y0 + int64_t(rng() % (kHeight - y0))};
  }

  ObjectNode* mask_ = nullptr;
  int next_name_ = 0;
};

TEST_F(ComposeCacheTest, RandomChangesOverManyFramesGiveTheFramesComposedWithoutIt) {
  runtime::RenderWorkers four;
  ASSERT_EQ(four.Start(4), runtime::RenderWorkers::StartResult::kOk);
  int64_t frames = 0, started = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SetUp();
    std::mt19937 rng(seed);
    BuildStack(rng);
    const HiddenPixelSkipping skip =
        seed % 3 == 0 ? HiddenPixelSkipping::kWhereWorthwhile : HiddenPixelSkipping::kEveryBand;
    runtime::RenderWorkers* workers = seed % 2 ? &four : nullptr;
    LayerRect area = WholeArea(kWidth, kHeight);
    for (int64_t frame = 1; frame <= 30; ++frame) {
      ASSERT_TRUE(FrameMatches(frame, area, skip, workers))
          << "seed " << seed << " frame " << frame;
      ++frames;
      started += Started() > 0;
      ResetFrameUpdates();
      // Mostly one change a frame, sometimes none or two.
      for (uint32_t changes = rng() % 4 == 0 ? rng() % 3 : 1; changes > 0; --changes) {
        ChangeSomething(rng);
      }
      // The area keeps for a while, as a game's does.
      if (rng() % 6 == 0) area = RandomArea(rng);
    }
  }
  // Most frames change the top only, so that the kept pixels are used (else the above says
  // nothing about them).
  EXPECT_GT(started, frames / 4) << started << " of " << frames;
}

// A background, two full layers and a fading top layer: once the bottom is kept, a frame reads
// only what changed above it; a change below it makes the frame read everything again.
TEST_F(ComposeCacheTest, AFrameReadsOnlyTheOpsAboveTheKeptBottom) {
  struct Case {
    const char* what;
    void (*change)(ComposeCacheTest& t);
    bool read[4];  // bg, low, high, top
  };
  const Case cases[] = {
      {"the top's opacity",
       [](ComposeCacheTest& t) { t.Named("top").opacity = 100; },
       {false, false, false, true}},
      {"the top's pixels",
       [](ComposeCacheTest& t) {
         Put(t.Named("top"), 3, 3, 0x40FFFFFF);
         t.Named("top").adjustedPixels.reset();
       },
       {false, false, false, true}},
      {"nothing, over a smaller area",
       [](ComposeCacheTest& t) {
         t.area_ = {10, 5, 40, 20};
       },
       {false, false, false, true}},
      {"the pixels of a kept layer",
       [](ComposeCacheTest& t) { ASSERT_TRUE(ApplyMask(t.Named("low"), t.Named("high"))); },
       {true, true, true, true}},
      {"a kept layer's opacity",
       [](ComposeCacheTest& t) { t.Named("high").opacity = 128; },
       {true, true, true, true}},
      // The low layer is then drawn from its adjusted copy, which is not counted.
      {"a kept layer's tone",
       [](ComposeCacheTest& t) { t.Named("low").tone = 0x708090; },
       {true, false, true, true}},
      {"a kept layer's mode",
       [](ComposeCacheTest& t) { t.Named("high").blendMode = 3; },
       {true, true, true, true}},
      {"a layer added below the top",
       [](ComposeCacheTest& t) { t.AddNamed("new", 25); },
       {true, true, true, true}},
      {"the cache switched off",
       [](ComposeCacheTest&) { SetComposeCache(false); },
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SetUp();
    SetCoverMaps(false);  // every pixel drawn is read
    ASSERT_TRUE(CreateLayerTree(64, 24));
    Layer* layers[4] = {LayerOf(Add("bg", 10, 64, 24, 0xFF203040)),
                        LayerOf(Add("low", 20, 64, 24, 0x80102030, true)),
                        LayerOf(Add("high", 30, 64, 24, 0x40605040, true)),
                        LayerOf(Add("top", 40, 64, 24, 0x90A0B0C0, true))};
    area_ = WholeArea(64, 24);
    auto compose = [&](int64_t frame) {
      DrawCount::counts = {{layers[0], 0}, {layers[1], 0}, {layers[2], 0}, {layers[3], 0}};
      TargetLayer().drawRect = area_;
      TargetLayer().hasUpdate = 1;
      ASSERT_TRUE(ComposeTarget(Target(), frame, nullptr, CountingKernels()));
      ResetFrameUpdates();
    };
    compose(1);
    Named("top").opacity = 200;
    compose(2);
    Named("top").opacity = 180;
    compose(3);  // the bottom three stayed twice: they are kept
    EXPECT_EQ(Started(), 0) << c.what;
    Named("top").opacity = 150;
    compose(4);
    EXPECT_EQ(Started(), 3) << c.what;  // the background's copy and the two layers
    EXPECT_EQ(DrawCount::Of(layers[0]) + DrawCount::Of(layers[1]) + DrawCount::Of(layers[2]), 0)
        << c.what;
    c.change(*this);
    const int64_t pixels = (area_.maxX - area_.minX + 1) * (area_.maxY - area_.minY + 1);
    compose(5);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(DrawCount::Of(layers[i]), c.read[i] ? pixels : 0) << c.what << ", layer " << i;
    }
  }
}

// Every change to a layer inside the kept bottom shows in the next frame. The random test above
// makes these too, but rarely for one field at a time.
TEST_F(ComposeCacheTest, AChangeToAKeptLayerShowsInTheNextFrame) {
  struct Case {
    const char* what;
    void (*change)(Layer& kept, Layer& rule);
  };
  const Case cases[] = {
      {"from one tone to another", [](Layer& l, Layer&) { l.tone = 0x9090A0; }},
      {"from one saturation to another", [](Layer& l, Layer&) { l.saturation = 40; }},
      {"opacity", [](Layer& l, Layer&) { l.opacity = 255; }},
      {"mode", [](Layer& l, Layer&) { l.blendMode = 5; }},
      {"rule progress", [](Layer& l, Layer&) { l.ruleProgress = 140; }},
      {"rule sharpness", [](Layer& l, Layer&) { l.ruleSharpness = 30; }},
      {"the rule's pixels",
       [](Layer&, Layer& r) {
         Put(r, 5, 5, 0x00FFFFFF);
         r.adjustedPixels.reset();
       }},
      {"its pixels",
       [](Layer& l, Layer&) {
         Put(l, 7, 3, 0xFF00FF00);
         l.adjustedPixels.reset();
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(CreateLayerTree(kWidth, kHeight));
    std::mt19937 rng(3);
    Layer& rule = *LayerOf(Add("rule", 0, kWidth, kHeight, 0));
    rule.visible = 0;
    PaintCells(rule, rng);
    Add("bg", 1, kWidth, kHeight, 0xFF304050);
    Layer& kept = *LayerOf(Add("kept", 2, kWidth, kHeight, 0, true));
    PaintCells(kept, rng);
    kept.tone = 0x607080;
    kept.saturation = 200;
    kept.ruleLayerName = "rule";
    kept.ruleProgress = 100;
    kept.ruleSharpness = 100;
    Layer& top = *LayerOf(Add("top", 3, kWidth, kHeight, 0, true));
    PaintCells(top, rng);
    int64_t frame = 0;
    for (; frame < 6 && Started() < 2; ++frame) {
      top.opacity = int16_t(100 + frame);
      ASSERT_TRUE(FrameMatches(frame + 1, WholeArea(kWidth, kHeight),
                               HiddenPixelSkipping::kWhereWorthwhile, nullptr))
          << c.what;
    }
    ASSERT_EQ(Started(), 2) << c.what;
    c.change(kept, rule);
    EXPECT_TRUE(FrameMatches(frame + 1, WholeArea(kWidth, kHeight),
                             HiddenPixelSkipping::kWhereWorthwhile, nullptr))
        << c.what;
  }
}

TEST_F(ComposeCacheTest, KeptPixelsAreAreaSizedAndFreedWhenUnusedOrTheTargetChangesSize) {
  ASSERT_TRUE(CreateLayerTree(64, 24));
  Layer& top = *LayerOf(Add("top", 40, 64, 24, 0x90A0B0C0, true));
  Add("bg", 10, 64, 24, 0xFF203040);
  Add("low", 20, 64, 24, 0x80102030, true);
  int64_t frame = 0;
  auto compose = [&](const LayerRect& area) {
    TargetLayer().drawRect = area;
    TargetLayer().hasUpdate = 1;
    ASSERT_TRUE(ComposeTarget(Target(), ++frame, nullptr));
    ResetFrameUpdates();
  };
  const LayerRect part{8, 4, 47, 13};
  compose(part);
  compose(part);
  compose(part);
  ASSERT_NE(Cache(), nullptr);
  EXPECT_EQ(Cache()->pixels.width(), 40);
  EXPECT_EQ(Cache()->pixels.height(), 10);
  // A bigger area cannot start from it, and keeps its own.
  compose(WholeArea(64, 24));
  EXPECT_EQ(Started(), 0);
  compose(WholeArea(64, 24));
  compose(WholeArea(64, 24));
  EXPECT_EQ(Started(), 0);
  EXPECT_EQ(Cache()->pixels.width(), 64);
  EXPECT_EQ(Cache()->pixels.height(), 24);
  // Every op was kept; a frame that differs in the top keeps the two below it instead.
  top.opacity = 100;
  compose(WholeArea(64, 24));
  EXPECT_EQ(Started(), 0);
  top.opacity = 110;
  compose(WholeArea(64, 24));
  EXPECT_EQ(Started(), 2);
  compose(part);  // a part of the kept area
  EXPECT_EQ(Started(), 2);

  // Frames without a bottom that stays: freed after a while.
  for (int i = 1; i <= kKeptFramesUnused; ++i) {
    Put(*LayerOf(Target()->first_child), 0, 0, uint32_t(i));
    LayerOf(Target()->first_child)->adjustedPixels.reset();
    compose(WholeArea(64, 24));
    EXPECT_EQ(Cache()->pixels.data() != nullptr, i < kKeptFramesUnused) << i;
  }
  compose(WholeArea(64, 24));
  compose(WholeArea(64, 24));
  compose(WholeArea(64, 24));
  EXPECT_NE(Cache()->pixels.data(), nullptr);

  // A target of another size drops them.
  ASSERT_TRUE(AllocateLayerPixels(TargetLayer(), 32, 24, "W0"));
  compose(WholeArea(32, 24));
  EXPECT_EQ(Cache()->pixels.data(), nullptr);
  EXPECT_EQ(Started(), 0);

  // A rule that reads the target itself: nothing kept or used.
  Layer& ruled = *LayerOf(Add("ruled", 50, 32, 24, 0x90A0B0C0, true));
  ruled.ruleLayerName = ":W0/";
  ruled.ruleProgress = 100;
  for (int i = 0; i < 3; ++i) {
    compose(WholeArea(32, 24));
    EXPECT_EQ(Started(), 0);
    EXPECT_TRUE(Cache()->ops.empty());
  }

  // A set that no window shows any more drops them.
  ruled.ruleLayerName.clear();
  for (int i = 0; i < 3; ++i) compose(WholeArea(32, 24));
  ASSERT_NE(Cache()->pixels.data(), nullptr);
  Layer& w0 = TargetLayer();
  Add("other/", 100, 32, 24, 0);
  ASSERT_EQ(ShowLayerSet(0, "other/", "SCREEN"), 0);
  EXPECT_EQ(w0.composeCache, nullptr);
}

TEST_F(ComposeCacheTest, EveryWriterOfALayersPixelsRenewsTheirGeneration) {
  ASSERT_TRUE(CreateLayerTree(16, 8));
  ObjectNode* node = Add("l", 1, 16, 8, 0x80102030, true);
  Layer& layer = *LayerOf(node);
  Layer& mask = *LayerOf(Add("mask", 0, 16, 8, 0x000000FF));
  struct Writer {
    const char* what;
    bool (*write)(Layer& layer, Layer& mask);
  };
  const Writer writers[] = {
      {"allocate", [](Layer& l, Layer&) { return AllocateLayerPixels(l, 16, 8, "l"); }},
      {"mask", [](Layer& l, Layer& m) { return ApplyMask(l, m); }},
      {"resize", [](Layer& l, Layer&) { return ResizeImage(l, 15, 8, "l"); }},
      {"load",
       [](Layer& l, Layer&) {
         LoadLayerImage(l, "missing.png");  // leaves the blank picture
         return true;
       }},
  };
  for (const Writer& w : writers) {
    const uint64_t before = layer.adjustedPixels.generation();
    EXPECT_TRUE(w.write(layer, mask)) << w.what;
    EXPECT_NE(layer.adjustedPixels.generation(), before) << w.what;
  }
  // A display target's pixels are new after every composition (a rule may read them).
  const uint64_t before = TargetLayer().adjustedPixels.generation();
  ASSERT_TRUE(ComposeAll());
  EXPECT_NE(TargetLayer().adjustedPixels.generation(), before);
  // Records made anew never take an old generation.
  EXPECT_NE(LayerOf(Add("a", 2, 1, 1, 0))->adjustedPixels.generation(),
            LayerOf(Add("b", 3, 1, 1, 0))->adjustedPixels.generation());
}

// --- Whole games ---------------------------------------------------------------------------------

// Runs the script over a background, two layers and a fading top layer for a few frames (so that
// the bottom three are kept), then `writer` changes a kept layer's pixels the way a script does
// while the top goes on fading; returns the screenshot file of the last frame, or "" on failure.
std::string ShotAfter(const std::string& writer, bool cached) {
  using image::testing::Picture;
  using image::testing::PngOf;
  Picture bg{128, 16, {}}, alpha{128, 16, {}}, pic{20, 10, {}};
  for (uint32_t i = 0; i < 128 * 16; ++i) {
    bg.pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
    alpha.pixels.push_back((i % 7 == 0 ? 0xFF000000u : (i % 5) * 0x30000000u) |
                           (i * 40503u & 0xFFFFFF));
  }
  for (uint32_t i = 0; i < 200; ++i) pic.pixels.push_back(0xC0000000u | (i * 977u & 0xFFFFFF));
  std::string script = R"(*SYSTEM_START
CG NAME="bg" IMAGE="cg\\bg.png" ORDER=1
CG NAME="a" IMAGE="cg\\al.png" ORDER=2
CG NAME="b" IMAGE="cg\\al.png" ORDER=3 X=3 OPACITY=200
CG NAME="pic" IMAGE="cg\\pic.png" ORDER=9 VISIBLE=0
CG NAME="top" IMAGE="cg\\al.png" ORDER=5 OPACITY=100
WAIT 1
)";
  for (int opacity = 110; opacity <= 140; opacity += 10) {
    script += "CG NAME=\"top\" OPACITY=" + std::to_string(opacity) + "\nWAIT 1\n";
  }
  script += writer + "\nCG NAME=\"top\" OPACITY=150\nWAIT 1\nEXIT\n";
  const std::string dir = e2e::FreshGameDirForThisTest();
  std::string error;
  if (!corvane::testing::AssembleScripts({{"main.qvs", script}}, "width = 128\nheight = 16\n", dir,
                                         &error)) {
    ADD_FAILURE() << error;
    return "";
  }
  const std::pair<const char*, image::testing::Bytes> files[] = {{"cg/bg.png", PngOf(bg, false)},
                                                                 {"cg/al.png", PngOf(alpha, true)},
                                                                 {"cg/pic.png", PngOf(pic, true)}};
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  SetComposeCache(cached);
  const e2e::GameRun run = e2e::RunGameFolder(dir, 40, dir + "/shot.png");
  SetComposeCache(true);
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  std::ifstream in(dir + "/shot.png", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KeptBottomInGames, PixelsWrittenByScriptsShowInTheNextFrame) {
  const char* writers[] = {
      R"(CGEFFECT NAME="a" NEGATIVE=1 LEVEL=1)",
      R"(CGEFFECT NAME="pic" DEST="a" FLIPH=1)",
      R"(CGEFFECT NAME="pic" DEST="b" PASTE=1 LEFT=5 TOP=3)",
      R"(CGEFFECT NAME="a" FILL=1 LEVEL=0x123456 LEFT=2 RIGHT=40 BOTTOM=6)",
      R"(CG NAME="b" IMAGE="cg\\pic.png")",
  };
  const std::string unchanged = ShotAfter("", true);
  ASSERT_FALSE(unchanged.empty());
  for (const char* writer : writers) {
    const std::string cached = ShotAfter(writer, true);
    ASSERT_FALSE(cached.empty()) << writer;
    // Compared whole (the files are written by the same encoder), not printed.
    EXPECT_TRUE(cached != unchanged) << writer << " changed nothing to see";
    EXPECT_TRUE(cached == ShotAfter(writer, false)) << writer;
  }
}

}  // namespace
}  // namespace corvane::layer::testing
