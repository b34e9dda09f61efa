// The SDL backend against a virtual X server: a real window opens, shows and closes. Skipped
// where Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "child_process.h"
#include "platform/sdl/sdl_platform.h"

namespace corvane::platform {
namespace {

class SdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (corvane::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_.Start());
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    backend_ = OpenSdlPlatform(&why);
    ASSERT_TRUE(backend_) << why;
  }
  void TearDown() override { backend_.reset(); }

  // Serves events until the condition holds (or a generous number of rounds has passed).
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    Event e;
    for (int i = 0; i < 2000 && !condition(); ++i) {
      while (backend_->PollEvent(&e)) {
      }
      backend_->SleepMs(1);
    }
    return condition();
  }

  corvane::testing::XvfbServer xvfb_;
  std::unique_ptr<Platform> backend_;
};

TEST_F(SdlBackend, MainWindowOpensAtTheGameSizeShowsAndCloses) {
  EXPECT_STREQ(backend_->Name(), "sdl");
  EXPECT_EQ(backend_->DesktopSize(), (Size{1024, 768}));
  // The title is converted from code page 932 ("タイトル").
  ASSERT_TRUE(backend_->CreateMainWindow({"\x83\x5e\x83\x43\x83\x67\x83\x8b", {320, 240}}));
  EXPECT_FALSE(backend_->IsMainWindowVisible());
  backend_->ShowMainWindow();
  EXPECT_TRUE(PumpUntil([&] { return backend_->IsMainWindowVisible(); }));
  EXPECT_EQ(backend_->MainWindowClientSize(), (Size{320, 240}));
  std::vector<uint8_t> black(320 * 240 * 4, 0);
  backend_->PresentPixels(black.data(), 320 * 4, {0, 0, 320, 240}, {0, 0});
  backend_->PresentPixels(black.data(), 320 * 4, {10, 20, 30, 40}, {300, 230});  // cut off
  backend_->PresentBlack();
  backend_->DestroyMainWindow();
  EXPECT_FALSE(backend_->HasMainWindow());
}

TEST_F(SdlBackend, ClockAdvancesAndPostedEventsArrive) {
  const uint32_t start = backend_->TimeMs();
  backend_->SleepMs(20);
  EXPECT_GE(backend_->TimeMs() - start, 20u);
  Event quit;
  quit.type = EventType::kQuit;
  backend_->PostEvent(quit);
  Event e;
  bool seen = false;
  EXPECT_TRUE(PumpUntil([&] {
    seen = seen || (backend_->PollEvent(&e) && e.type == EventType::kQuit);
    return seen;
  }));
}

}  // namespace
}  // namespace corvane::platform
