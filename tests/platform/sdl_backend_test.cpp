// The SDL backend against a virtual X server: a real window opens, shows and closes. Skipped
// where Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_platform.h"
#include "sdl_on_xvfb.h"

namespace corvane::platform {
namespace {

class SdlBackend : public SdlOnXvfb {};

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
