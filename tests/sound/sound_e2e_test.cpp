// Scripts that play sounds, run headless with the mixer's output captured: what the player would
// hear, sample for sample, and what SOUNDINFO reads back.
#include <gtest/gtest.h>

#include "sound_game.h"
#include "wav_builder.h"

namespace corvane::sound {
namespace {

using testing::Bytes;
using testing::FirstSounding;
using testing::LastSounding;
using testing::RunSoundGame;
using testing::SoundRun;

// 20 ms at the output rate: a play with fade time 0 is silent until the pass after it.
constexpr size_t kFirstPassFrames = 882;

// Mono 16-bit at 44.1 kHz whose frame i holds i + 1.
Bytes RampWav(int frames) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) s.push_back(int16_t(i % 32000 + 1));
  return testing::PcmWav16(1, 44100, s);
}

// One second of a constant 20000 (mono), looping for ever by default.
Bytes DcWav() {
  return testing::PcmWav16(1, 44100, std::vector<int16_t>(44100, 20000));
}

void ExpectCleanRun(const SoundRun& r) {
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.capture.header_ok);
  EXPECT_EQ(r.capture.data_size, r.capture.file_size - 44);
  EXPECT_EQ(r.capture.riff_size, r.capture.file_size - 8);
}

TEST(SoundPlayback, AFullLevelSourceAtTheOutputRateIsCapturedBitExactAndRepeatably) {
  const std::string script =
      "*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"ramp.wav\", PLAY=1\nWAIT TIME=500\nEXIT\n";
  const SoundRun r = RunSoundGame(script, {{"ramp.wav", RampWav(44100)}});
  ExpectCleanRun(r);
  const size_t first = FirstSounding(r.capture);
  ASSERT_NE(first, std::string::npos);
  // The fade from 0 reaches full level on the pass after the play; from that frame on every
  // frame is the source's, on both channels.
  const int64_t offset = int64_t(first) - (r.capture.Left(first) - 1);
  EXPECT_EQ(size_t(r.capture.Left(first) - 1), kFirstPassFrames);
  size_t checked = 0;
  for (size_t k = first; k < r.capture.Frames() && k - first < 15000; ++k, ++checked) {
    const int16_t want = int16_t((int64_t(k) - offset) % 32000 + 1);
    ASSERT_EQ(r.capture.Left(k), want) << k;
    ASSERT_EQ(r.capture.Right(k), want) << k;
  }
  EXPECT_EQ(checked, 15000u);

  const SoundRun again = RunSoundGame(script, {{"ramp.wav", RampWav(44100)}});
  EXPECT_EQ(again.capture.samples, r.capture.samples);
}

TEST(SoundPlayback, LevelsFollowTheVolumeGroupAndPanLaws) {
  const struct {
    const char* what;
    const char* commands;
    int16_t left, right;
  } cases[] = {
      {"full level", "SOUND NAME=\"a\", FILE=\"dc.wav\", PLAY=1\n", 20000, 20000},
      {"volume 128 is -12.04 dB", "SOUND NAME=\"a\", FILE=\"dc.wav\", VOLUME=128, PLAY=1\n", 5001,
       5001},
      {"volume given later changes the level at once",
       "SOUND NAME=\"a\", FILE=\"dc.wav\", PLAY=1\nWAIT TIME=100\nSOUND NAME=\"a\", VOLUME=128\n",
       5001, 5001},
      {"a group at 128 over a sound at 128 gives level 64",
       "SOUND NAME=\"g/\", VOLUME=128\nSOUND NAME=\"g/a\", FILE=\"dc.wav\", VOLUME=128, PLAY=1\n",
       1250, 1250},
      {"a group's volume changed later reaches the sound",
       "SOUND NAME=\"g/\"\nSOUND NAME=\"g/a\", FILE=\"dc.wav\", PLAY=1\nWAIT TIME=100\n"
       "SOUND NAME=\"g/\", VOLUME=128\n",
       5001, 5001},
      {"pan 0 silences the right channel", "SOUND NAME=\"a\", FILE=\"dc.wav\", PAN=0, PLAY=1\n",
       20000, 0},
      {"pan 384 attenuates only the left channel",
       "SOUND NAME=\"a\", FILE=\"dc.wav\", PAN=384, PLAY=1\n", 5001, 20000},
      {"pan 512 silences the left channel", "SOUND NAME=\"a\", FILE=\"dc.wav\", PAN=512, PLAY=1\n",
       0, 20000},
      {"a disabled group silences what is below it",
       "SOUND NAME=\"g/\", ENABLE=0\nSOUND NAME=\"g/a\", FILE=\"dc.wav\", PLAY=1\n", 0, 0},
      {"a disabled sound is silent",
       "SOUND NAME=\"a\", FILE=\"dc.wav\", PLAY=1\nWAIT TIME=100\nSOUND NAME=\"a\", ENABLE=0\n", 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SoundRun r =
        RunSoundGame(std::string("*SYSTEM_START\n") + c.commands + "WAIT TIME=300\nEXIT\n",
                     {{"dc.wav", DcWav()}});
    ExpectCleanRun(r);
    ASSERT_GT(r.capture.Frames(), 0u);
    const size_t last = r.capture.Frames() - 1;
    EXPECT_EQ(r.capture.Left(last), c.left);
    EXPECT_EQ(r.capture.Right(last), c.right);
  }
}

TEST(SoundPlayback, CountedPassesLoopStartAndEnd) {
  const struct {
    const char* what;
    const char* arguments;
    size_t loop_frame, end_frame;
  } cases[] = {
      {"two passes", "COUNT=2", 0, 4410},
      {"loop start", "COUNT=2, LOOPSTART=50", 2205, 4410},
      {"loop start and end", "COUNT=2, LOOPSTART=50, END=80", 2205, 3528},
      {"a loop start at or after the end loops to 0", "COUNT=2, LOOPSTART=90, END=80", 0, 3528},
      {"a loop start beyond the length is 0", "COUNT=2, LOOPSTART=300", 0, 4410},
      {"an end beyond the length is the length", "COUNT=2, END=5000", 0, 4410},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SoundRun r =
        RunSoundGame(std::string("global int playing = 9\nglobal int passes = 9\n"
                                 "*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"r.wav\", ") +
                         c.arguments +
                         ", PLAY=1\nWAIT TIME=600\n"
                         "SOUNDINFO NAME=\"a\", PLAYING=1, VAR=playing\n"
                         "SOUNDINFO NAME=\"a\", COUNT=1, VAR=passes\nEXIT\n",
                     {{"r.wav", RampWav(4410)}});
    ExpectCleanRun(r);
    std::vector<int16_t> expected;
    for (size_t i = kFirstPassFrames; i < c.end_frame; ++i) expected.push_back(int16_t(i + 1));
    for (size_t i = c.loop_frame; i < c.end_frame; ++i) expected.push_back(int16_t(i + 1));
    const size_t first = FirstSounding(r.capture), last = LastSounding(r.capture);
    ASSERT_NE(first, std::string::npos);
    std::vector<int16_t> heard;
    for (size_t k = first; k <= last; ++k) heard.push_back(r.capture.Left(k));
    EXPECT_EQ(heard, expected);
    // The last pass stopped the sound and reset its count.
    EXPECT_EQ(r.run.Var("1000"), 0);
    EXPECT_EQ(r.run.Var("1001"), 0);
  }
}

TEST(SoundPlayback, NegativeStartPlaysSilenceFirstAndAReplayStartsAfresh) {
  // START=-100 puts 100 ms of silence before the sound; the counted run ends, and a second
  // play of the stopped sound plays it again from the start (for ever: the count was reset).
  const SoundRun r = RunSoundGame(
      "global int playing\n*SYSTEM_START\n"
      "SOUND NAME=\"a\", FILE=\"r.wav\", COUNT=1, START=-100, PLAY=1\nWAIT TIME=400\n"
      "SOUND NAME=\"a\", PLAY=1\nWAIT TIME=300\n"
      "SOUNDINFO NAME=\"a\", PLAYING=1, VAR=playing\nEXIT\n",
      {{"r.wav", RampWav(4410)}});
  ExpectCleanRun(r);
  const size_t first = FirstSounding(r.capture);
  ASSERT_NE(first, std::string::npos);
  // The first audible frame is the sound's first: the silence covered the quiet first pass.
  EXPECT_EQ(r.capture.Left(first), 1);
  for (size_t k = 0; k < 4410; ++k) ASSERT_EQ(r.capture.Left(first + k), int16_t(k + 1)) << k;
  EXPECT_EQ(r.capture.Left(first + 4410), 0);
  EXPECT_EQ(r.run.Var("1000"), 1);
  const size_t last = r.capture.Frames() - 1;
  EXPECT_NE(r.capture.Left(last), 0);
}

TEST(SoundPlayback, FadesMoveTheVolumeOverTheirTime) {
  const SoundRun r = RunSoundGame(
      "global int v[8]\n*SYSTEM_START\n"
      "SOUND NAME=\"a\", FILE=\"dc.wav\", VOLUME=256, FADE=1000, PLAY=1\n"
      "WAIT TIME=250\nSOUNDINFO NAME=\"a\", VOLUME=1, VAR=v[0]\n"
      "WAIT TIME=250\nSOUNDINFO NAME=\"a\", VOLUME=1, VAR=v[1]\n"
      "WAIT TIME=600\nSOUNDINFO NAME=\"a\", VOLUME=1, VAR=v[2]\n"
      "SOUNDINFO NAME=\"a\", PLAYING=1, VAR=v[3]\n"
      "SOUND NAME=\"a\", FADE=400, PLAY=0\n"
      "WAIT TIME=200\nSOUNDINFO NAME=\"a\", VOLUME=1, VAR=v[4]\n"
      "SOUNDINFO NAME=\"a\", PLAYING=1, VAR=v[5]\n"
      "WAIT TIME=300\nSOUNDINFO NAME=\"a\", PLAYING=1, VAR=v[6]\n"
      "SOUNDINFO NAME=\"a\", VOLUME=1, VAR=v[7]\nEXIT\n",
      {{"dc.wav", DcWav()}});
  ExpectCleanRun(r);
  const auto& v = r.run.Var("1000");
  // 256 units over 1000 ms, read up to one pass (20 ms) late or early.
  EXPECT_GE(v[0], 55);
  EXPECT_LE(v[0], 72);
  EXPECT_GE(v[1], 120);
  EXPECT_LE(v[1], 136);
  EXPECT_EQ(v[2], 256);
  EXPECT_EQ(v[3], 1);
  // 256 units down over 400 ms from the pass after the request, read about 200 ms later.
  EXPECT_GE(v[4], 110);
  EXPECT_LE(v[4], 160);
  EXPECT_EQ(v[5], 1);
  // A finished fade-out stops the sound and puts its volume back to full.
  EXPECT_EQ(v[6], 0);
  EXPECT_EQ(v[7], 256);
}

TEST(SoundPlayback, PausesKeepThePositionAndFollowGroups) {
  const SoundRun r = RunSoundGame(
      "global int v[10]\n*SYSTEM_START\nSOUND NAME=\"g/\"\n"
      "SOUND NAME=\"g/a\", FILE=\"dc.wav\", PLAY=1\nWAIT TIME=100\n"
      "SOUND NAME=\"g/a\", PAUSE=1\n"
      "SOUNDINFO NAME=\"g/a\", POSITION=1, VAR=v[0]\n"
      "SOUNDINFO NAME=\"g/a\", LEVELL=1, VAR=v[1]\n"
      "WAIT TIME=300\nSOUNDINFO NAME=\"g/a\", POSITION=1, VAR=v[2]\n"
      "SOUNDINFO NAME=\"g/a\", PAUSE=1, VAR=v[3]\n"
      "SOUND NAME=\"g/a\", PAUSE=0\nSOUNDINFO NAME=\"g/a\", LEVELL=1, VAR=v[4]\n"
      "SOUND NAME=\"g/\", PAUSE=1\nSOUNDINFO NAME=\"g/a\", LEVELL=1, VAR=v[5]\n"
      "SOUND NAME=\"g/a\", PAUSE=0\nSOUNDINFO NAME=\"g/a\", LEVELL=1, VAR=v[6]\n"
      "SOUND NAME=\"g/\", PAUSE=0\nSOUNDINFO NAME=\"g/a\", LEVELL=1, VAR=v[7]\n"
      "SOUNDINFO NAME=\"g/a\", PLAYING=1, VAR=v[8]\nEXIT\n",
      {{"dc.wav", DcWav()}});
  ExpectCleanRun(r);
  const auto& v = r.run.Var("1000");
  EXPECT_GT(v[0], 0);
  EXPECT_EQ(v[1], -1);  // a paused sound has no buffer
  EXPECT_EQ(v[2], v[0]);
  EXPECT_EQ(v[3], 1);
  EXPECT_EQ(v[4], 20000);
  EXPECT_EQ(v[5], -1);
  EXPECT_EQ(v[6], -1);  // its group is still paused
  EXPECT_EQ(v[7], 20000);
  EXPECT_EQ(v[8], 1);
}

}  // namespace
}  // namespace corvane::sound
