// The SDL backend's game windows under a virtual X server: sub windows open, move, hide and
// close; window 0 goes to full screen on its monitor and back to its size. Skipped where Xvfb
// is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/input.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/windows.h"
#include "sdl_on_xvfb.h"

namespace corvane::platform {
namespace {

class SdlWindows : public SdlOnXvfb {};

TEST_F(SdlWindows, SubWindowsOpenMoveHideAndClose) {
  ASSERT_TRUE(backend_->CreateMainWindow({"main", {320, 240}}));
  GameWindowParams wanted;
  wanted.title = "sub";
  wanted.client = {128, 96};
  ASSERT_TRUE(backend_->CreateGameWindow(2, wanted));
  backend_->SetGameWindowVisible(2, true);
  EXPECT_TRUE(PumpUntil([&] { return backend_->QueryGameWindow(2).visible; }));
  GameWindowFacts facts = backend_->QueryGameWindow(2);
  EXPECT_TRUE(facts.exists);
  EXPECT_EQ(facts.client, (Size{128, 96}));
  backend_->SetGameWindowClientSize(2, {200, 150});
  EXPECT_TRUE(PumpUntil([&] { return backend_->QueryGameWindow(2).client == Size{200, 150}; }));
  backend_->SetGameWindowVisible(2, false);
  EXPECT_TRUE(PumpUntil([&] { return !backend_->QueryGameWindow(2).visible; }));
  InputSnapshot snapshot;
  backend_->TakeInputSnapshot(&snapshot);
  EXPECT_TRUE(snapshot.window_exists[0]);
  EXPECT_TRUE(snapshot.window_exists[2]);
  EXPECT_FALSE(snapshot.window_exists[1]);
  backend_->DestroyGameWindow(2);
  EXPECT_FALSE(backend_->QueryGameWindow(2).exists);
  EXPECT_FALSE(backend_->QueryGameWindow(3).exists);
}

TEST_F(SdlWindows, FullScreenCoversTheMonitorAndComesBack) {
  ASSERT_TRUE(backend_->CreateMainWindow({"main", {320, 240}, true}));
  backend_->ShowMainWindow();
  ASSERT_TRUE(PumpUntil([&] { return backend_->IsMainWindowVisible(); }));
  const std::vector<DisplayMode> modes = backend_->DisplayModes();
  ASSERT_FALSE(modes.empty());
  std::string failure;
  ASSERT_TRUE(backend_->SetFullScreen(true, {{1024, 768}, 32}, &failure)) << failure;
  EXPECT_TRUE(PumpUntil([&] { return backend_->MainWindowClientSize() == Size{1024, 768}; }));
  ASSERT_TRUE(backend_->SetFullScreen(false, {{320, 240}, 32}, &failure)) << failure;
  EXPECT_TRUE(PumpUntil([&] { return backend_->MainWindowClientSize() == Size{320, 240}; }));
}

}  // namespace
}  // namespace corvane::platform
