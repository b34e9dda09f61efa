/*
 * Unit tests that drive the mixer directly with Voice objects. Each test pushes frames into a
 * voice, sets its rate, gains and playing flag, attaches it, renders a block and compares exact
 * samples and the voice's Consumed count. Together they pin down four behaviours: unchanged output
 * at unity gain and the output rate, silence without advancing when a voice runs dry, summing with
 * clamping to int16, and linear interpolation at half rate.
 */
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"

namespace corvane::sound {
namespace {

// Frame i holds from + i on the left and its negation on the right, so the two channels can be
// told apart; Ramp(40, -20) spans -20 to 19 and crosses zero.
std::vector<PackedFrame> Ramp(int n, int from = 1) {
  std::vector<PackedFrame> f;
  for (int i = 0; i < n; ++i) f.push_back(PackFrame(int16_t(from + i), int16_t(-(from + i))));
  return f;
}

// The output is read as left, right pairs, so it needs two int16 slots per frame; Render is called
// as a static entry with the mixer passed as its first argument.
std::vector<int16_t> Render(Mixer& m, uint32_t frames) {
  std::vector<int16_t> out(2 * frames);
  Mixer::Render(&m, out.data(), frames);
  return out;
}

TEST(Mixer, FullGainAtTheOutputRateIsBitExact) {
  Mixer mixer;
  Voice v(64);
  v.SetSourceRate(platform::kAudioRate);
  // A gain of 65536 counts as full gain: the test expects every sample to come out unchanged.
  v.SetGains(65536, 65536);
  const auto frames = Ramp(40, -20);
  ASSERT_EQ(v.Push(frames.data(), 40), 40u);
  v.SetPlaying(true);
  ASSERT_TRUE(mixer.Attach(&v));
  const auto out = Render(mixer, 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(out[2 * i], LeftOf(frames[i]));
    EXPECT_EQ(out[2 * i + 1], RightOf(frames[i]));
  }
  EXPECT_EQ(v.Consumed(), 40u);
  mixer.Detach(&v);
}

TEST(Mixer, AStarvedVoicePlaysSilenceWithoutAdvancing) {
  Mixer mixer;
  Voice v(64);
  v.SetSourceRate(platform::kAudioRate);
  v.SetGains(65536, 65536);
  const auto frames = Ramp(3, 100);
  v.Push(frames.data(), 3);
  v.SetPlaying(true);
  mixer.Attach(&v);
  const auto out = Render(mixer, 6);
  // Frames 3 to 5 find the voice empty and come out as zeros, while Consumed stays at 3.
  EXPECT_EQ(out, (std::vector<int16_t>{100, -100, 101, -101, 102, -102, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v.Consumed(), 3u);
  // What arrives later plays next.
  const auto more = Ramp(1, 7);
  v.Push(more.data(), 1);
  EXPECT_EQ(Render(mixer, 1), (std::vector<int16_t>{7, -7}));
  mixer.Detach(&v);
}

TEST(Mixer, GainsSumAndSaturate) {
  Mixer mixer;
  Voice a(16), b(16), paused(16);
  for (Voice* v : {&a, &b, &paused}) {
    v->SetSourceRate(platform::kAudioRate);
    const PackedFrame f[2] = {PackFrame(20000, -20000), PackFrame(20000, 1000)};
    v->Push(f, 2);
    mixer.Attach(v);
  }
  a.SetGains(16386, 65536);  // -12.04 dB on the left
  b.SetGains(65536, 0);
  paused.SetGains(65536, 65536);
  a.SetPlaying(true);
  b.SetPlaying(true);
  // a's left gain scales 20000 by 16386 / 65536, about 5000.6; the expected 5001 shows it is not
  // truncated to 5000.
  const auto out = Render(mixer, 2);
  // Left: 5001 + 20000; right: -20000 + 0, then 1000 + 0. Then a full-gain pair saturates.
  EXPECT_EQ(out, (std::vector<int16_t>{25001, -20000, 25001, 1000}));
  // The voice left unplaying was attached like the others but read nothing.
  EXPECT_EQ(paused.Consumed(), 0u);
  Voice c(16), d(16);
  for (Voice* v : {&c, &d}) {
    v->SetSourceRate(platform::kAudioRate);
    const PackedFrame f = PackFrame(30000, -30000);
    v->Push(&f, 1);
    v->SetGains(65536, 65536);
    v->SetPlaying(true);
  }
  Mixer loud;
  loud.Attach(&c);
  loud.Attach(&d);
  // 30000 + 30000 clamps to 32767, and -60000 clamps to -32768.
  EXPECT_EQ(Render(loud, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST(Mixer, HalfRateInterpolatesBetweenFrames) {
  Mixer mixer;
  Voice v(16);
  v.SetSourceRate(platform::kAudioRate / 2);
  v.SetGains(65536, 65536);
  const PackedFrame f[3] = {PackFrame(0, 100), PackFrame(100, 0), PackFrame(200, -100)};
  v.Push(f, 3);
  v.SetPlaying(true);
  mixer.Attach(&v);
  const auto out = Render(mixer, 4);
  // Each source frame spans two output frames, so output frames 1 and 3 land halfway: on the left,
  // (0 + 100) / 2 = 50 and (100 + 200) / 2 = 150.
  EXPECT_EQ(out, (std::vector<int16_t>{0, 100, 50, 50, 100, 0, 150, -50}));
  // Four outputs at half speed advance the position by two frames; the third pushed frame is only
  // read as the far end of the last interpolation.
  EXPECT_EQ(v.Consumed(), 2u);
}

}  // namespace
}  // namespace corvane::sound
