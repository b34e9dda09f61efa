/*
 * Checks the integer volume, pan and frequency laws against tables. The level law gives
 * 4000·log10(level/256) centibels, truncated toward zero, so 128 gives -1204 and 255 gives -6.8,
 * truncated to -6. A channel gain is 65536·10^(cB/2000), so -1204 gives 16386.
 */
#include "sound/volume_law.h"

#include <gtest/gtest.h>

namespace corvane::sound {
namespace {

TEST(VolumeLaw, LevelsInHundredthsOfADecibel) {
  const struct {
    int64_t level;
    int32_t centibels;
  } cases[] = {{0, -10000},  {-5, -10000}, {1, -9632}, {2, -8428}, {64, -2408},
               {128, -1204}, {255, -6},    {256, 0},   {300, 0}};
  for (const auto& c : cases) EXPECT_EQ(LevelToCentibels(c.level), c.centibels) << c.level;
}

// Pan mirrors the level law around 256: pan 384 gives +1204, the negated level value of 512 - 384
// = 128. A positive value attenuates the left channel by that many centibels, and 513 and -1 fall
// back to the centre.
TEST(VolumeLaw, PanAttenuatesOnlyTheFarChannel) {
  const struct {
    int64_t pan;
    int32_t centibels;
    int32_t left_gain, right_gain;  // at full level
  } cases[] = {{0, -10000, 65536, 0},     {128, -1204, 65536, 16386}, {256, 0, 65536, 65536},
               {384, 1204, 16386, 65536}, {512, 10000, 0, 65536},     {513, 0, 65536, 65536},
               {-1, 0, 65536, 65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    EXPECT_EQ(PanToCentibels(c.pan), c.centibels);
    const ChannelGains g = GainsFor(256, c.pan);
    EXPECT_EQ(g.left, c.left_gain);
    EXPECT_EQ(g.right, c.right_gain);
  }
}

TEST(VolumeLaw, GainsCombineLevelAndPanInDecibels) {
  // Level 128 and pan 384: the left channel takes both attenuations (-2408), the right one only
  // the level's (-1204).
  const ChannelGains g = GainsFor(128, 384);
  EXPECT_EQ(g.left, 4097);
  EXPECT_EQ(g.right, 16386);
  EXPECT_EQ(GainsFor(0, 256).left, 0);
  EXPECT_EQ(GainsFor(2, 0).right, 0);
}

// The playback rate is rate·(frequency + 256)/512, rounded to nearest: rate 22050 at frequency 128
// gives 16537.5, which is expected as 16538. Frequencies outside 0..512 leave the rate unchanged.
TEST(VolumeLaw, FrequencyScalesAroundTheSoundsOwnRate) {
  const struct {
    uint32_t rate;
    int64_t frequency;
    uint32_t played;
  } cases[] = {{44100, 0, 22050},  {44100, 256, 44100}, {44100, 512, 66150}, {44100, 513, 44100},
               {44100, -1, 44100}, {22050, 128, 16538}, {11025, 0, 5513},    {8000, 384, 10000}};
  for (const auto& c : cases) {
    EXPECT_EQ(PlaybackRate(c.rate, c.frequency), c.played) << c.rate << " " << c.frequency;
  }
}

}  // namespace
}  // namespace corvane::sound
