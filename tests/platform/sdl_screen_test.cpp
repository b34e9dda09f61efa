// How pictures reach SDL windows: through a hardware renderer that scales the frame itself
// (drawn at the window's real pixel size) or through the window surface 1:1. The pictures are
// read back from the X server.
#include "platform/sdl/sdl_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdl_on_xvfb.h"

namespace corvane::platform {
namespace {

TEST(ClientRectInPixels, ScalesEdgesByTheDisplaysPixelRatio) {
  struct Case {
    Rect to;
    Size window, output;
    Rect expected;
  } cases[] = {
      {{10, 20, 300, 200}, {640, 480}, {640, 480}, {10, 20, 300, 200}},   // no HiDPI
      {{10, 20, 300, 200}, {640, 480}, {1280, 960}, {20, 40, 600, 400}},  // 2x
      {{1, 1, 3, 3}, {640, 480}, {960, 720}, {2, 2, 4, 4}},               // 1.5x: edges 1.5, 6
      {{0, 0, 640, 480}, {640, 480}, {800, 600}, {0, 0, 800, 600}},       // the whole area
      {{0, 0, 0, 0}, {0, 0}, {100, 100}, {0, 0, 0, 0}},                   // no window size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientRectInPixels(c.to, c.window, c.output), c.expected)
        << c.to.x << "," << c.to.y << " " << c.to.width << "x" << c.to.height;
  }
  // Neighbouring rectangles stay seamless at any ratio.
  const Rect left = ClientRectInPixels({0, 0, 7, 5}, {20, 20}, {33, 33});
  const Rect right = ClientRectInPixels({7, 0, 13, 5}, {20, 20}, {33, 33});
  EXPECT_EQ(left.x + left.width, right.x);
  EXPECT_EQ(right.x + right.width, 33);
}

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// A frame of width x height: the left half red, the right half blue (bytes blue, green, red,
// alpha).
std::vector<uint32_t> HalfAndHalf(int width, int height) {
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      frame[static_cast<size_t>(y) * width + x] = x < width / 2 ? kRed : kBlue;
  }
  return frame;
}

class SdlScreens : public SdlOnXvfb {
 protected:
  uint32_t Shown(int x, int y) {
    Size size;
    const std::vector<uint32_t> pixels = backend_->ShownPixels(0, &size);
    if (x >= size.width || y >= size.height) return 0xDEADBEEF;
    return pixels[static_cast<size_t>(y) * size.width + x] | 0xFF000000;
  }
};

TEST_F(SdlScreens, TheHardwareScalesTheFrameIntoItsRectangleOverBlack) {
  backend_->SetHardwareScaling(true);
  ASSERT_TRUE(backend_->CreateMainWindow({"hardware", {320, 240}, false}));
  if (!backend_->ScalesOnPresent(0)) GTEST_SKIP() << "no hardware renderer on this display";
  backend_->ShowMainWindow();
  std::vector<uint32_t> frame = HalfAndHalf(160, 120);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  // A letterboxed picture: bars above and below.
  backend_->PresentGameWindowFrame(0, bytes, 160 * 4, {160, 120}, {0, 0, 160, 120},
                                   {0, 30, 320, 180}, true);
  EXPECT_EQ(Shown(160, 10), 0xFF000000u);   // top bar
  EXPECT_EQ(Shown(40, 120), kRed);          // left half, scaled by 2
  EXPECT_EQ(Shown(280, 120), kBlue);        // right half
  EXPECT_EQ(Shown(160, 230), 0xFF000000u);  // bottom bar
  // Only the changed rectangle travels; the rest of the frame is kept.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) frame[static_cast<size_t>(y) * 160 + x] = kGreen;
  backend_->PresentGameWindowFrame(0, bytes, 160 * 4, {160, 120}, {0, 0, 10, 10}, {0, 30, 320, 180},
                                   false);
  EXPECT_EQ(Shown(4, 34), kGreen);
  EXPECT_EQ(Shown(40, 120), kRed);
  EXPECT_EQ(Shown(280, 120), kBlue);
  // Black clears it all.
  backend_->PresentBlack();
  EXPECT_EQ(Shown(40, 120), 0xFF000000u);
  // 1:1 pixels still work on a hardware screen.
  backend_->PresentPixels(bytes, 160 * 4, {100, 100, 20, 10}, {5, 6});
  EXPECT_EQ(Shown(5, 6), kBlue);
  EXPECT_EQ(Shown(4, 6), 0xFF000000u);
}

TEST_F(SdlScreens, WithoutHardwareScalingPixelsAreShownOneToOne) {
  ASSERT_TRUE(backend_->CreateMainWindow({"surface", {64, 48}, false}));
  EXPECT_FALSE(backend_->ScalesOnPresent(0));
  backend_->ShowMainWindow();
  std::vector<uint32_t> frame = HalfAndHalf(64, 48);
  backend_->PresentPixels(reinterpret_cast<const uint8_t*>(frame.data()), 64 * 4, {0, 0, 64, 48},
                          {0, 0});
  EXPECT_EQ(Shown(31, 20), kRed);
  EXPECT_EQ(Shown(32, 20), kBlue);
}

}  // namespace
}  // namespace corvane::platform
