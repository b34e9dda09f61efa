// Frame pacing on the headless backend's virtual clock: a sleep advances the clock, so every
// figure below is exact and the tests take no real time.
#include "engine/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_platform.h"

namespace corvane::engine {
namespace {

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override { pacer_.Reset(clock_.TimeMs()); }

  // One frame whose work takes work_ms; returns the pacer's skip decision.
  bool Frame(uint32_t work_ms) {
    clock_.SleepMs(work_ms);
    return pacer_.Pace(clock_);
  }

  platform::HeadlessPlatform clock_;
  FramePacer pacer_;
};

TEST_F(FramePacing, SixtyOnTimeFramesTakeOneSecondInSixteenAndSeventeenMsSteps) {
  std::vector<uint32_t> lengths;
  for (int i = 0; i < 60; ++i) {
    uint32_t start = clock_.TimeMs();
    EXPECT_FALSE(Frame(5));
    lengths.push_back(clock_.TimeMs() - start);
  }
  EXPECT_NEAR(clock_.TimeMs(), 1000, 1);
  for (uint32_t length : lengths) EXPECT_TRUE(length == 16 || length == 17) << length;
  EXPECT_EQ(lengths[0], 16u);
  EXPECT_EQ(lengths[1], 17u);
}

TEST_F(FramePacing, RatesThatDivideOneSecondUnevenlyKeepTheirLongRunRate) {
  pacer_.SetFrameRate(70);
  for (int i = 0; i < 700; ++i) Frame(1);
  EXPECT_NEAR(clock_.TimeMs(), 10000, 1);
}

struct LateCase {
  const char* name;
  uint32_t work_ms;  // the first frame's target is 16 ms at 60 frames per second
  int32_t skip_allowed;
  bool expect_skip;
};

class LateFrame : public FramePacing, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateFrame, SkipsTheNextDrawingOnlyWhenLateByThreeFramesAndAllowed) {
  pacer_.SetFrameSkipAllowed(GetParam().skip_allowed);
  EXPECT_EQ(Frame(GetParam().work_ms), GetParam().expect_skip);
  // A late frame does not sleep.
  EXPECT_EQ(clock_.TimeMs(), GetParam().work_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFrame,
    ::testing::Values(LateCase{"frame_of_100ms", 100, 1, true},
                      LateCase{"frame_of_100ms_skipping_forbidden", 100, 0, false},
                      LateCase{"late_by_just_under_three_frames", 16 + 47, 1, false},
                      LateCase{"late_by_exactly_three_frames", 16 + 48, 1, true},
                      LateCase{"late_by_249ms", 16 + 249, 1, true},
                      LateCase{"late_by_250ms_counts_as_on_time", 16 + 250, 1, false},
                      LateCase{"late_by_a_second", 1016, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramePacing, LateFrameMovesTheReferenceBeyondNowByItsLateness) {
  Frame(100);  // 84 ms over its 16 ms target
  EXPECT_EQ(pacer_.last_frame_time(), 100u + 84u);
  // The next frame is measured from that point: its elapsed time wraps and counts as late, with
  // the lateness beyond the limit taken as none, so it neither sleeps nor skips.
  EXPECT_FALSE(Frame(5));
  EXPECT_EQ(clock_.TimeMs(), 105u);
  EXPECT_EQ(pacer_.last_frame_time(), 105u);
}

TEST_F(FramePacing, LatenessOverTheLimitResetsTheReferenceToNow) {
  Frame(16 + 300);
  EXPECT_EQ(pacer_.last_frame_time(), 316u);
  EXPECT_FALSE(Frame(5));
  EXPECT_EQ(clock_.TimeMs(), 316u + 17u);
}

TEST_F(FramePacing, ThirtyFramesPerSecondTakesEffectInTheFrameThatSetsIt) {
  Frame(0);  // 16 ms at 60
  uint32_t start = clock_.TimeMs();
  pacer_.SetFrameRate(30);
  Frame(0);
  uint32_t length = clock_.TimeMs() - start;
  EXPECT_TRUE(length == 33 || length == 34) << length;
}

TEST_F(FramePacing, RatesBelowOnePaceAsOneFramePerSecond) {
  for (int32_t rate : {0, -5}) {
    pacer_.SetFrameRate(rate);
    uint32_t start = clock_.TimeMs();
    Frame(0);
    EXPECT_EQ(clock_.TimeMs() - start, 1000u) << rate;
  }
}

}  // namespace
}  // namespace corvane::engine
