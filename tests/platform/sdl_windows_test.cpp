// The SDL backend's game windows under a virtual X server: sub windows open, move, hide and
// close; window 0 goes to full screen on its monitor and back to its size. Skipped where Xvfb
// is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/input.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/windows.h"
#include "sdl_on_xvfb.h"
#include "window/display_state.h"
#include "window/game_windows.h"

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

TEST_F(SdlWindows, AWindowResizedByThePlayerKeepsTheGamesAspect) {
  Install(backend_.get());
  struct Uninstall {
    ~Uninstall() { Install(nullptr); }
  } uninstall;
  ASSERT_TRUE(backend_->CreateMainWindow({"main", {320, 240}, true}));
  backend_->ShowMainWindow();
  window::InitialiseDisplay({320, 240}, {320, 240}, 1);
  // The player drags the frame to 500 x 250: the resize arrives as an event and the window
  // takes the design's 4:3 at the larger size the drag proposes.
  backend_->SetMainWindowClientSize({500, 250});
  bool resized = false;
  for (int i = 0; i < 2000 && !resized; ++i) {
    Event e;
    while (backend_->PollEvent(&e)) {
      if (e.type != EventType::kResize || e.window != 0) continue;
      window::HandleMainWindowResized({e.x, e.y});
      resized = e.x == 500;
    }
    backend_->SleepMs(1);
  }
  ASSERT_TRUE(resized);
  EXPECT_TRUE(PumpUntil([&] {
    return backend_->MainWindowClientSize() == Size{500, 375};
  })) << backend_->MainWindowClientSize().width
      << "x" << backend_->MainWindowClientSize().height;
  EXPECT_EQ(window::Display().display, (Size{500, 375}));
}

}  // namespace
}  // namespace corvane::platform
