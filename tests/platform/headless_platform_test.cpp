// The headless backend: the virtual clock, configured dialog answers, the window record and the
// event queue that other threads post to.
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace corvane::platform {
namespace {

TEST(HeadlessClock, SleepAdvancesVirtualTimeAndWaitingForEventsDoesNot) {
  HeadlessPlatform p;
  p.SetTime(0xFFFFFFF0u);
  // Starting 16 below the 32-bit limit, a 0x20 ms sleep gives 0xFFFFFFF0 + 0x20 = 0x1'0000'0010,
  // and only the low 32 bits are kept, which is 0x10.
  p.SleepMs(0x20);
  EXPECT_EQ(p.TimeMs(), 0x10u);  // wraps like a 32-bit millisecond counter
  // Waiting 50 ms with nothing posted leaves the virtual clock where it was.
  p.WaitForEvent(50);
  EXPECT_EQ(p.TimeMs(), 0x10u);
  // The wall clock is the configured epoch plus the virtual time, so it follows the virtual clock.
  EXPECT_EQ(p.WallClockMs(), p.settings().wall_clock_epoch_ms + 0x10u);
}

// One message-box call: the kind shown, whether positive answers are configured, and the answer
// expected back.
struct DialogCase {
  MessageBoxKind kind;
  bool positive;
  MessageBoxAnswer answer;
};

TEST(HeadlessDialogs, AnswerNoCancelOrExitUnlessToldOtherwise) {
  // kOk answers kOk either way; the other kinds answer their negative button unless
  // positive_answers is set.
  const DialogCase cases[] = {
      {MessageBoxKind::kOk, false, MessageBoxAnswer::kOk},
      {MessageBoxKind::kOkCancel, false, MessageBoxAnswer::kCancel},
      {MessageBoxKind::kYesNo, false, MessageBoxAnswer::kNo},
      {MessageBoxKind::kOkCancel, true, MessageBoxAnswer::kOk},
      {MessageBoxKind::kYesNo, true, MessageBoxAnswer::kYes},
  };
  for (const DialogCase& c : cases) {
    HeadlessPlatform p;
    p.settings().quiet = true;
    p.settings().positive_answers = c.positive;
    EXPECT_EQ(p.ShowMessageBox("caption", "text", c.kind, MessageBoxIcon::kNone), c.answer);
    // Each case has a fresh platform, so dialogs() holds exactly the one record made here, with
    // caption and text joined by a newline.
    EXPECT_EQ(p.dialogs(), std::vector<std::string>{"caption\ntext"});
  }
  HeadlessPlatform p;
  p.settings().quiet = true;
  EXPECT_EQ(p.ShowErrorDialog("t", "x", true), ErrorDialogAnswer::kExit);
  p.settings().positive_answers = true;
  EXPECT_EQ(p.ShowErrorDialog("t", "x", true), ErrorDialogAnswer::kEdit);
  // With the third argument false, kExit comes back even when positive answers are on.
  EXPECT_EQ(p.ShowErrorDialog("t", "x", false), ErrorDialogAnswer::kExit);
}

TEST(HeadlessDialogs, PrintToStandardErrorInUtf8) {
  HeadlessPlatform p;
  ::testing::internal::CaptureStderr();
  // The caption goes in as raw bytes. The expected line shows it converted to UTF-8 and placed in
  // square brackets before the text. quiet is left unset here.
  p.ShowMessageBox("\x83\x5e\x83\x43\x83\x67\x83\x8b", "ok", MessageBoxKind::kOk,
                   MessageBoxIcon::kNone);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[タイトル] ok\n");
}

TEST(HeadlessWindow, KeepsTheMainWindowsState) {
  HeadlessPlatform p;
  EXPECT_TRUE(p.CreateMainWindow({"title", {640, 480}}));
  EXPECT_FALSE(p.IsMainWindowVisible());  // created hidden
  p.ShowMainWindow();
  EXPECT_TRUE(p.IsMainWindowVisible());
  p.SetMainWindowClientSize({800, 600});
  EXPECT_EQ(p.MainWindowClientSize(), (Size{800, 600}));
  p.DestroyMainWindow();
  EXPECT_FALSE(p.HasMainWindow());
  // Once the window is destroyed, showing it does not make anything visible.
  p.ShowMainWindow();
  EXPECT_FALSE(p.IsMainWindowVisible());
  p.settings().fail_window_creation = true;
  EXPECT_FALSE(p.CreateMainWindow({"title", {640, 480}}));
}

TEST(HeadlessEvents, EventsPostedFromAnotherThreadArriveInOrder) {
  HeadlessPlatform p;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      Event e;
      e.type = EventType::kKeyDown;
      e.key = static_cast<uint32_t>(i);
      p.PostEvent(e);
    }
  });
  // Joining before the first poll queues all 100 events first, so the loop checks first-in
  // first-out order and not timing between threads.
  poster.join();
  Event e;
  for (uint32_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(p.PollEvent(&e));
    EXPECT_EQ(e.key, i);
  }
  EXPECT_FALSE(p.PollEvent(&e));
}

TEST(HeadlessProcesses, AreRecordedButNotStarted) {
  HeadlessPlatform p;
  p.settings().quiet = true;
  // Returns true even for a path that does not exist, because the call is only recorded.
  EXPECT_TRUE(p.StartProcess("/nonexistent/program", {"a"}));
  ASSERT_EQ(p.process_starts().size(), 1u);
  EXPECT_EQ(p.process_starts()[0].path, "/nonexistent/program");
}

}  // namespace
}  // namespace corvane::platform
