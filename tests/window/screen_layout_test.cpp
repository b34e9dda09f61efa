// Presentation buffer sizing, the windowed aspect fit, and the key counter's state machine.
#include <gtest/gtest.h>

#include "window/display_state.h"
#include "window/game_windows.h"
#include "window/input.h"
#include "window/key_table.h"

namespace corvane::window {
namespace {

using platform::Size;

// Each case is traced against a 16:10 or 4:3 target. Code 1 with 1280x720 into 1920x1200 scales by
// the width, 720 * 1920 / 1280 = 1080, giving 1920x1080; code 2 scales by the height, 1280 * 1200
// / 720 = 2133.3, kept as 2133.
TEST(PresentationBuffer, SizesByScalingCode) {
  struct Case {
    const char* what;
    int code;
    Size target, design, monitor;
    BufferLayout expected;
  } cases[] = {
      {"code 1 fits the width with bars above and below",
       1,
       {1920, 1200},
       {1280, 720},
       {1920, 1200},
       {{1920, 1080}, kPlacementFitWidth}},
      {"code 2 fits the height and lets the width overflow",
       2,
       {1920, 1200},
       {1280, 720},
       {1920, 1200},
       {{2133, 1200}, kPlacementFitHeight}},
      {"code 3 stretches",
       3,
       {1920, 1200},
       {1280, 720},
       {1920, 1200},
       {{1920, 1200}, kPlacementStretched}},
      {"code 0 keeps the design size",
       0,
       {1920, 1080},
       {800, 600},
       {1920, 1080},
       {{800, 600}, kPlacementUnscaled}},
      {"code 0 larger than the monitor gets half the monitor",
       0,
       {1920, 1080},
       {2560, 1440},
       {1920, 1080},
       {{960, 540}, kPlacementUnscaled}},
      {"code 1 on a wider display fits the height",
       1,
       {1920, 1080},
       {640, 480},
       {1920, 1080},
       {{1440, 1080}, kPlacementFitHeight}},
      {"code 2 on a wider display fits the width",
       2,
       {1920, 1080},
       {640, 480},
       {1920, 1080},
       {{1920, 1440}, kPlacementFitWidth}},
      {"code 1 on a display larger than the monitor is halved",
       1,
       {2000, 4000},
       {640, 480},
       {1920, 1080},
       {{960, 540}, kPlacementFitWidth}},
  };
  // A layout that no case expects, so a result equal to it shows that BufferLayoutFor handed back
  // the current layout untouched.
  const BufferLayout current{{7, 7}, kPlacementStretched};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected cases also show the monitor cap: a design of 2560x1440, or a width fit of
    // 2000x1500, does not fit a 1920x1080 monitor and becomes half the monitor, 960x540.
    EXPECT_EQ(BufferLayoutFor(c.code, c.target, c.design, c.monitor, current), c.expected);
  }
  // An unknown code and a design without area leave the buffer as it is.
  EXPECT_EQ(BufferLayoutFor(7, {1920, 1080}, {640, 480}, {1920, 1080}, current), current);
  // A zero width or zero height counts as a design without area, just like an unknown code.
  EXPECT_EQ(BufferLayoutFor(1, {1920, 1080}, {0, 480}, {1920, 1080}, current), current);
  EXPECT_EQ(BufferLayoutFor(1, {1920, 1080}, {640, 0}, {1920, 1080}, current), current);
}

TEST(PresentationBuffer, OffsetIsHalfTheDifferenceInFullScreen) {
  DisplayState& display = Display();
  // Display() is shared global state, so the test copies it here and restores it at the end for
  // the tests that run after it.
  const DisplayState saved = display;
  display.design = {1280, 720};
  display.monitor = {1920, 1200};
  display.scaling_code = 2;
  display.full_screen = true;
  // Lays out the 2133x1200 buffer of the code 2 case above, which is what PresentationOffset then
  // reads.
  ASSERT_TRUE(LayOutBufferFor({1920, 1200}));
  // Integer division truncates toward zero: (1920 - 2133) / 2 = -213 / 2 = -106.
  EXPECT_EQ(PresentationOffset().x, (1920 - 2133) / 2);  // negative: the buffer overflows
  EXPECT_EQ(PresentationOffset().y, 0);
  display.full_screen = false;
  // The offset depends on full_screen at the time of the call, with no second layout pass.
  EXPECT_EQ(PresentationOffset().x, 0);  // plain windowed mode
  display = saved;
}

// The client is widened or heightened to the design aspect, and the larger of the two results is
// kept. For 1000x480 at 4:3, the width gives 1000x750 and the height gives 640x480, so 1000x750
// wins.
TEST(WindowedFit, KeepsTheDesignAspect) {
  struct Case {
    Size client, design, monitor, expected;
  } cases[] = {
      {{1000, 480}, {640, 480}, {1920, 1080}, {1000, 750}},   // the width gives the larger client
      {{640, 900}, {640, 480}, {1920, 1080}, {1200, 900}},    // the height does
      {{2000, 600}, {640, 480}, {1920, 1080}, {1440, 1080}},  // capped by the monitor
      {{645, 300}, {640, 480}, {1920, 1080}, {645, 484}},     // 483.75 rounds to 484
      {{300, 200}, {640, 0}, {1920, 1080}, {300, 300}},       // no design height: aspect 1
  };
  // The 2000x600 case first gives 2000x1500, which is over the 1920x1080 monitor. The largest 4:3
  // size that fits is 1440x1080.
  for (const Case& c : cases) {
    EXPECT_EQ(FitToDesignAspect(c.client, c.design, c.monitor), c.expected)
        << c.client.width << "x" << c.client.height;
  }
}

TEST(KeyCounter, SamplingStateMachine) {
  // Registers the key table before KeyTableAt is used, so that the entry for key 65 exists.
  RegisterKeyTableVariables();
  // Up twice, down three frames, up twice, down again.
  const bool downs[] = {false, false, true, true, true, false, false, true};
  // A negative counter counts consecutive frames up and a positive one counts frames down. Each
  // change of state restarts the count at -1 or 1.
  const int64_t counters[] = {-1, -2, 1, 2, 3, -1, -2, 1};
  // press_count grows only on an up-to-down change, at frames 2 and 7, not on each frame held
  // down.
  const int64_t presses[] = {0, 0, 1, 1, 1, 1, 1, 2};
  // The pointer is taken once, so the checks read the same entry that SampleKey updates on each
  // frame.
  KeyTableEntry* entry = KeyTableAt(65);
  for (size_t f = 0; f < std::size(downs); ++f) {
    SampleKey(65, downs[f]);
    EXPECT_EQ(entry->counter, counters[f]) << "frame " << f;
    EXPECT_EQ(entry->press_count, presses[f]) << "frame " << f;
  }
  // The 117 watched keys in their order, without repeats.
  EXPECT_EQ(kWatchedKeys[0], 8);
  EXPECT_EQ(kWatchedKeys[kWatchedKeyCount - 1], 226);
  // Strictly increasing neighbours prove both the order and the absence of repeats over all
  // kWatchedKeyCount entries.
  for (int k = 1; k < kWatchedKeyCount; ++k) EXPECT_LT(kWatchedKeys[k - 1], kWatchedKeys[k]);
}

}  // namespace
}  // namespace corvane::window
