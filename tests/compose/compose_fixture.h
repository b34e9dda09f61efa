// A small layer tree to compose: the main target "W0" of a given size, and helpers that add
// layers with given pixels and mark them for drawing.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/subsystems.h"
#include "layer/compose.h"
#include "layer/dirty_rect.h"
#include "layer/layer_pixels.h"
#include "layer/layer_tree.h"
#include "support/quiet_headless.h"

namespace corvane::layer::testing {

class ComposeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    ASSERT_TRUE(CreateLayerTree(8, 6));
  }
  void TearDown() override { DestroyLayerTree(); }

  ObjectNode* Target() { return DisplayTarget(0); }
  Layer& TargetLayer() { return *LayerOf(Target()); }

  // A layer (or, for a name ending in "/", a layer set) under W0 with every pixel `fill`, marked
  // for drawing.
  ObjectNode* Add(const std::string& name, int64_t order, int32_t width, int32_t height,
                  uint32_t fill, bool has_alpha = false) {
    NormalisedPath path;
    path.is_group = !name.empty() && name.back() == '/';
    path.path = "W0/" + (path.is_group ? name.substr(0, name.size() - 1) : name);
    ObjectNode* node = CreateLayerNode(path, order);
    EXPECT_NE(node, nullptr) << name;
    Layer& layer = *LayerOf(node);
    EXPECT_TRUE(AllocateLayerPixels(layer, width, height, name));
    if (!path.is_group) Fill(layer, fill);
    layer.hasAlpha = has_alpha ? 1 : 0;
    MarkLayerDirty(node);  // as a command that creates a layer does
    return node;
  }

  static void Fill(Layer& layer, uint32_t pixel) {
    for (int32_t y = 0; y < layer.basePixels.height(); ++y) {
      for (int32_t x = 0; x < layer.basePixels.width(); ++x) Put(layer, x, y, pixel);
    }
  }
  static void Put(Layer& layer, int32_t x, int32_t y, uint32_t pixel) {
    uint8_t* p = layer.basePixels.Row(y) + 4 * x;
    for (int c = 0; c < 4; ++c) p[c] = uint8_t(pixel >> (8 * c));
  }

  // A random mode (mode 0 once in `normal_odds`, else any), opacity, now and then a tone, and for
  // a ruled layer a transition through the layer "rule": the looks random stacks are drawn with.
  static void RandomLook(Layer& layer, std::mt19937& rng, uint32_t normal_odds, bool ruled) {
    layer.blendMode = uint8_t(rng() % normal_odds == 0 ? 0 : rng() % kBlendModeCount);
    layer.opacity = int16_t(rng() % 3 != 0 ? 256 : 1 + rng() % 255);
    if (rng() % 8 == 0) layer.tone = 0x60A0C0;
    if (ruled) {
      layer.ruleLayerName = "rule";
      layer.ruleProgress = int16_t(40 + rng() % 200);
      layer.ruleSharpness = int16_t(rng() % 2 ? 256 : rng() % 256);
    }
  }

  // Marks the whole target and composes it.
  bool ComposeAll(runtime::RenderWorkers* workers = nullptr, int64_t frame = 1) {
    MarkLayerDirty(Target());
    return ComposeTarget(Target(), frame, workers);
  }

  uint32_t At(int32_t x, int32_t y) { return TargetLayer().basePixels.PixelAt(x, y); }
  // Colour only: the alpha bytes of a composed target are left to the kernels.
  uint32_t ColourAt(int32_t x, int32_t y) { return At(x, y) & 0xFFFFFFu; }

  corvane::testing::QuietHeadless headless_;
};

}  // namespace corvane::layer::testing
