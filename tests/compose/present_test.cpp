// Scalers and the software presentation on the headless backend, whose window records what its
// client area shows.
#include <algorithm>
#include <memory>

#include "compose/compose_fixture.h"
#include "present/presenter.h"
#include "present/scalers.h"
#include "runtime/render_workers.h"

namespace corvane::present {
namespace {

image::PixelBuffer Buffer(int32_t width, int32_t height, std::initializer_list<uint32_t> pixels) {
  image::PixelBuffer b;
  EXPECT_TRUE(b.Resize(width, height));
  size_t i = 0;
  for (uint32_t p : pixels) {
    for (int c = 0; c < 4; ++c) b.data()[4 * i + c] = uint8_t(p >> (8 * c));
    ++i;
  }
  return b;
}

std::vector<uint32_t> Pixels(const image::PixelBuffer& b) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) out.push_back(b.PixelAt(x, y));
  }
  return out;
}

std::vector<uint32_t> Scaled(const image::PixelBuffer& from, int32_t width, int32_t height,
                             Scaling scaling, bool sharpen = false) {
  image::PixelBuffer to;
  EXPECT_TRUE(to.Resize(width, height));
  if (scaling == Scaling::kNearest) {
    ScaleNearest(from, to, nullptr);
  } else {
    ScaleBilinear(from, to, sharpen, nullptr);
  }
  return Pixels(to);
}

TEST(Scalers, NearestStepsInSixteenSixteen) {
  // 3 -> 2: step 1.5, columns 0 and 1; 2 -> 3: step 0.666, columns 0, 0, 1.
  EXPECT_EQ(Scaled(Buffer(3, 1, {1, 2, 3}), 2, 1, Scaling::kNearest),
            (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Scaled(Buffer(2, 1, {1, 2}), 3, 1, Scaling::kNearest),
            (std::vector<uint32_t>{1, 1, 2}));
  EXPECT_EQ(Scaled(Buffer(2, 2, {1, 2, 3, 4}), 4, 4, Scaling::kNearest),
            (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
}

TEST(Scalers, BilinearAlignsTheEndsAndMixesWithEightBitFractions) {
  // 2 -> 5: positions 0, 64, 128, 192, 256 in 24.8; every channel alike.
  EXPECT_EQ(Scaled(Buffer(2, 1, {0, 0xFFFFFFFF}), 5, 1, Scaling::kBilinear),
            (std::vector<uint32_t>{0, 0x3F3F3F3F, 0x7F7F7F7F, 0xBFBFBFBF, 0xFFFFFFFF}));
  // Sharpened fractions: 64 -> 48, 128 -> 128, 192 -> 208.
  EXPECT_EQ(Scaled(Buffer(2, 1, {0, 0xFFFFFFFF}), 5, 1, Scaling::kBilinear, true),
            (std::vector<uint32_t>{0, 0x2F2F2F2F, 0x7F7F7F7F, 0xCFCFCFCF, 0xFFFFFFFF}));
  // A destination of one pixel takes the first.
  EXPECT_EQ(Scaled(Buffer(3, 1, {5, 6, 7}), 1, 1, Scaling::kBilinear), (std::vector<uint32_t>{5}));
  // A source of one pixel is read everywhere, and nothing past it.
  EXPECT_EQ(Scaled(Buffer(1, 1, {0x11223344}), 3, 2, Scaling::kBilinear, true),
            std::vector<uint32_t>(6, 0x11223344));
  EXPECT_EQ(Scaled(Buffer(1, 1, {0x11223344}), 3, 2, Scaling::kNearest),
            std::vector<uint32_t>(6, 0x11223344));
}

TEST(Scalers, BilinearTruncatesAfterEachAxis) {
  // Blue of 2 x 2 {0, 3 / 3, 0} at fractions 64, 64: top (3 x 64) >> 8 = 0, bottom
  // (3 x 192) >> 8 = 2, then (2 x 64) >> 8 = 0, where one rounding at the end would give 1.
  const std::vector<uint32_t> out = Scaled(Buffer(2, 2, {0, 3, 3, 0}), 5, 5, Scaling::kBilinear);
  EXPECT_EQ(out[1 * 5 + 1], 0u);
}

// The bilinear scaler as its definition reads, pixel by pixel, for pictures of any size.
std::vector<uint32_t> PlainBilinear(const image::PixelBuffer& from, int32_t width, int32_t height,
                                    bool sharpen) {
  auto position = [](int64_t k, int64_t source, int64_t destination) {
    return k * 256 * (source - 1) / std::max<int64_t>(destination - 1, 1);
  };
  auto fraction = [&](int64_t p) {
    return sharpen ? SharpenedFraction(int(p & 255)) : int(p & 255);
  };
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < height; ++y) {
    const int64_t py = position(y, from.height(), height);
    const int32_t y0 = int32_t(py >> 8), y1 = std::min(y0 + 1, from.height() - 1);
    const int fy = fraction(py);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t px = position(x, from.width(), width);
      const int32_t x0 = int32_t(px >> 8), x1 = std::min(x0 + 1, from.width() - 1);
      const int fx = fraction(px);
      uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int32_t xx, int32_t yy) { return int(from.Row(yy)[4 * xx + c]); };
        const int top = (at(x0, y0) * (256 - fx) + at(x1, y0) * fx) >> 8;
        const int bottom = (at(x0, y1) * (256 - fx) + at(x1, y1) * fx) >> 8;
        pixel |= uint32_t((top * (256 - fy) + bottom * fy) >> 8) << (8 * c);
      }
      out.push_back(pixel);
    }
  }
  return out;
}

TEST(Scalers, BilinearMatchesItsDefinitionUpAndDown) {
  image::PixelBuffer from;
  ASSERT_TRUE(from.Resize(37, 23));
  for (size_t i = 0; i < from.size_bytes(); ++i) from.data()[i] = uint8_t(i * 37 + (i >> 7));
  const int32_t sizes[][2] = {{61, 50}, {20, 9}, {37, 23}, {1, 1}, {74, 1}, {3, 46}};
  for (const auto& size : sizes) {
    for (bool sharpen : {false, true}) {
      EXPECT_EQ(Scaled(from, size[0], size[1], Scaling::kBilinear, sharpen),
                PlainBilinear(from, size[0], size[1], sharpen))
          << size[0] << " x " << size[1] << (sharpen ? " sharpened" : "");
    }
  }
}

TEST(Scalers, SharpenedFractionsAreClamped) {
  EXPECT_EQ(SharpenedFraction(0), 0);
  EXPECT_EQ(SharpenedFraction(101), 94);
  EXPECT_EQ(SharpenedFraction(255), 255);
}

// The nearest source pixel of every output pixel in 16.16 steps, straight from the formula.
std::vector<uint32_t> NearestByFormula(const image::PixelBuffer& from, int32_t width,
                                       int32_t height) {
  const int64_t step_x = (int64_t{from.width()} << 16) / width;
  const int64_t step_y = (int64_t{from.height()} << 16) / height;
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      out.push_back(from.PixelAt(int32_t((x * step_x) >> 16), int32_t((y * step_y) >> 16)));
    }
  }
  return out;
}

// Workers take bands of rows from a shared count: the output is several bands tall, the last one
// short, so that every worker takes some and a lost or repeated band shows.
TEST(Scalers, OneWorkerAndFourScaleAlike) {
  image::PixelBuffer from;
  ASSERT_TRUE(from.Resize(37, 23));
  for (size_t i = 0; i < from.size_bytes(); ++i) from.data()[i] = uint8_t(i * 37 + (i >> 7));
  runtime::RenderWorkers one, four;
  ASSERT_EQ(one.Start(1), runtime::RenderWorkers::StartResult::kOk);
  ASSERT_EQ(four.Start(4), runtime::RenderWorkers::StartResult::kOk);
  for (bool bilinear : {false, true}) {
    std::vector<std::vector<uint32_t>> results;
    for (runtime::RenderWorkers* workers :
         {static_cast<runtime::RenderWorkers*>(nullptr), &one, &four}) {
      image::PixelBuffer to;
      ASSERT_TRUE(to.Resize(61, 150));
      if (bilinear) {
        ScaleBilinear(from, to, false, workers);
      } else {
        ScaleNearest(from, to, workers);
      }
      results.push_back(Pixels(to));
    }
    if (!bilinear) {
      EXPECT_EQ(results[0], NearestByFormula(from, 61, 150));
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
  }
}

// --- Presentation -----------------------------------------------------------------------------

class Presentation : public layer::testing::ComposeFixture {
 protected:
  void SetUp() override {
    ComposeFixture::SetUp();
    ResetPresentation();
    ASSERT_TRUE(headless_.CreateMainWindow({"t", {8, 6}}));
  }

  // Composes and presents one frame as the frame step does.
  void Frame() {
    ASSERT_TRUE(layer::ComposeWindow(0, 1));
    PresentWindow(0, headless_);
    layer::ResetFrameUpdates();
  }

  std::vector<uint32_t> Screen() {
    std::vector<uint32_t> colours = headless_.ScreenPixels();
    for (uint32_t& c : colours) c &= 0xFFFFFF;
    return colours;
  }
};

TEST_F(Presentation, ASameSizedWindowGetsTheChangedRectangleOnlyAndIdleFramesNothing) {
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF102030);
  Frame();
  EXPECT_EQ(headless_.window().frames_presented, 1);
  EXPECT_EQ(Screen(), std::vector<uint32_t>(48, 0x102030));
  Frame();
  EXPECT_EQ(headless_.window().frames_presented, 1);  // nothing changed
  Fill(*layer::LayerOf(a), 0xFF0000FF);
  layer::MarkDirty(a, {2, 1, 3, 4});
  Frame();
  EXPECT_EQ(headless_.window().frames_presented, 2);
  EXPECT_EQ(headless_.window().last_presented, (platform::Rect{2, 1, 2, 4}));
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[1 * 8 + 2], 0x0000FFu);
  EXPECT_EQ(screen[1 * 8 + 1], 0x102030u);
}

TEST_F(Presentation, AFullRequestShowsTheWholeTargetAgain) {
  Add("a", 1, 8, 6, 0xFF102030);
  Frame();
  RequestFullPresent(0);
  Frame();
  EXPECT_EQ(headless_.window().frames_presented, 2);
  EXPECT_EQ(headless_.window().last_presented, (platform::Rect{0, 0, 8, 6}));
}

TEST_F(Presentation, AWindowWithoutATargetIsBlack) {
  Add("a", 1, 8, 6, 0xFF102030);
  Frame();
  layer::DeleteLayerNode(Target());
  Frame();
  EXPECT_EQ(Screen(), std::vector<uint32_t>(48, 0));
  Frame();
  EXPECT_EQ(headless_.window().frames_presented, 2);  // it stays black without repainting
}

TEST_F(Presentation, AHiddenTargetIsBlackAndShownWholeAgainWhenVisible) {
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF102030);
  Frame();
  TargetLayer().visible = 0;
  layer::MarkDirty(a, {0, 0, 0, 0});
  Frame();
  EXPECT_EQ(Screen(), std::vector<uint32_t>(48, 0));
  TargetLayer().visible = 1;
  Frame();  // nothing marked, yet the whole frame comes back
  EXPECT_EQ(Screen(), std::vector<uint32_t>(48, 0x102030));
}

TEST_F(Presentation, AnotherSizeScalesTheWholeTarget) {
  headless_.SetMainWindowClientSize({16, 12});
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF000000);
  Put(*layer::LayerOf(a), 0, 0, 0xFFFFFFFF);
  SetPresentSettings({Scaling::kNearest, false});
  Frame();
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[0], 0xFFFFFFu);
  EXPECT_EQ(screen[1 * 16 + 1], 0xFFFFFFu);
  EXPECT_EQ(screen[2], 0u);
  // Bilinear: the same as the scaler gives.
  SetPresentSettings({Scaling::kBilinear, false});
  Frame();
  std::vector<uint32_t> expected = Scaled(TargetLayer().basePixels, 16, 12, Scaling::kBilinear);
  for (uint32_t& c : expected) c &= 0xFFFFFF;
  EXPECT_EQ(Screen(), expected);
}

// A laid-out buffer (full screen): the picture scaled to the buffer, placed at its offset, black
// around it.
TEST_F(Presentation, ALaidOutBufferPlacesTheScaledPictureInBlack) {
  headless_.SetMainWindowClientSize({20, 14});
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF000000);
  Put(*layer::LayerOf(a), 0, 0, 0xFFFFFFFF);
  SetPresentSettings({Scaling::kNearest, false});
  SetPresentationLayout(0, {16, 12}, {2, 1});
  Frame();
  const std::vector<uint32_t> screen = Screen();
  auto at = [&](int x, int y) { return screen[size_t(y) * 20 + x]; };
  EXPECT_EQ(at(2, 1), 0xFFFFFFu);
  EXPECT_EQ(at(3, 2), 0xFFFFFFu);
  EXPECT_EQ(at(4, 1), 0u);
  EXPECT_EQ(at(2, 3), 0u);
  EXPECT_EQ(headless_.window().last_presented, (platform::Rect{2, 1, 16, 12}));
}

TEST(PresentSettingsFor, TheSystemDataFileChoosesUnlessThePlayerDoes) {
  struct Case {
    int drawing_method;
    ScalerChoice choice;
    bool hardware;
    Scaling scaling;
    bool sharpen;
  } cases[] = {
      {-1, ScalerChoice::kFromSettings, true, Scaling::kBilinear, false},  // no file
      {0, ScalerChoice::kFromSettings, true, Scaling::kBilinear, false},
      {1, ScalerChoice::kFromSettings, true, Scaling::kBilinear, false},
      {2, ScalerChoice::kFromSettings, false, Scaling::kBilinear, false},
      {3, ScalerChoice::kFromSettings, false, Scaling::kNearest, false},
      {3, ScalerChoice::kHardware, true, Scaling::kBilinear, false},
      {0, ScalerChoice::kBilinear, false, Scaling::kBilinear, false},
      {0, ScalerChoice::kSharpBilinear, false, Scaling::kBilinear, true},
      {1, ScalerChoice::kNearest, false, Scaling::kNearest, false},
  };
  for (const Case& c : cases) {
    const PresentSettings s = PresentSettingsFor(c.drawing_method, c.choice);
    EXPECT_EQ(s.hardware, c.hardware) << c.drawing_method << " " << int(c.choice);
    EXPECT_EQ(s.scaling, c.scaling) << c.drawing_method << " " << int(c.choice);
    EXPECT_EQ(s.sharpen, c.sharpen) << c.drawing_method << " " << int(c.choice);
  }
}

// A backend whose windows scale frames themselves; it records what it is handed.
class ScalingBackend : public platform::HeadlessPlatform {
 public:
  ScalingBackend() : HeadlessPlatform(Quiet()) {}
  struct Frame {
    platform::Size frame;
    platform::Rect changed, to;
    bool smooth;
  };
  bool ScalesOnPresent(int) override { return true; }
  void PresentGameWindowFrame(int, const uint8_t*, int, platform::Size frame,
                              platform::Rect changed, platform::Rect to, bool smooth) override {
    frames.push_back({frame, changed, to, smooth});
  }
  std::vector<Frame> frames;

 private:
  static Settings Quiet() {
    Settings settings;
    settings.quiet = true;
    return settings;
  }
};

TEST_F(Presentation, TheHardwareGetsTheWholeFrameOnceThenTheChangedRectangle) {
  ScalingBackend hardware;
  ASSERT_TRUE(hardware.CreateMainWindow({"t", {16, 12}}));
  ObjectNode* a = Add("a", 1, 8, 6, 0xFF102030);
  SetPresentSettings(PresentSettingsFor(-1, ScalerChoice::kFromSettings));
  auto frame = [&] {
    ASSERT_TRUE(layer::ComposeWindow(0, 1));
    PresentWindow(0, hardware);
    layer::ResetFrameUpdates();
  };
  frame();
  ASSERT_EQ(hardware.frames.size(), 1u);
  EXPECT_EQ(hardware.frames[0].frame, (platform::Size{8, 6}));
  EXPECT_EQ(hardware.frames[0].changed, (platform::Rect{0, 0, 8, 6}));
  EXPECT_EQ(hardware.frames[0].to, (platform::Rect{0, 0, 16, 12}));  // the client area
  EXPECT_TRUE(hardware.frames[0].smooth);
  frame();
  EXPECT_EQ(hardware.frames.size(), 1u);  // idle: nothing
  layer::MarkDirty(a, {2, 1, 3, 4});
  frame();
  ASSERT_EQ(hardware.frames.size(), 2u);
  EXPECT_EQ(hardware.frames[1].changed, (platform::Rect{2, 1, 2, 4}));
  // A laid-out buffer places the picture; the whole frame goes again.
  SetPresentationLayout(0, {12, 9}, {2, 1});
  SetPresentSettings({Scaling::kNearest, false, true});
  frame();
  ASSERT_EQ(hardware.frames.size(), 3u);
  EXPECT_EQ(hardware.frames[2].changed, (platform::Rect{0, 0, 8, 6}));
  EXPECT_EQ(hardware.frames[2].to, (platform::Rect{2, 1, 12, 9}));
  EXPECT_FALSE(hardware.frames[2].smooth);
  // Software scaling asked for: the hardware is not used.
  SetPresentSettings(PresentSettingsFor(2, ScalerChoice::kFromSettings));
  frame();
  EXPECT_EQ(hardware.frames.size(), 3u);
  EXPECT_GE(hardware.window().frames_presented, 1);  // the bars, then the scaled picture
}

TEST_F(Presentation, ASameSizedHardwareWindowShowsTheFrameAtTheTargetsPlace) {
  ScalingBackend hardware;
  ASSERT_TRUE(hardware.CreateMainWindow({"t", {8, 6}}));
  Add("a", 1, 8, 6, 0xFF102030);
  SetPresentSettings({Scaling::kBilinear, false, true});
  ASSERT_TRUE(layer::ComposeWindow(0, 1));
  PresentWindow(0, hardware);
  ASSERT_EQ(hardware.frames.size(), 1u);
  EXPECT_EQ(hardware.frames[0].to, (platform::Rect{0, 0, 8, 6}));
}

}  // namespace
}  // namespace corvane::present
