// The headless audio device renders in step with the virtual clock, and the clock waits for the
// paced thread at each of its pass times, so a run's passes and sound repeat exactly.
#include "platform/headless/virtual_audio.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/headless/virtual_clock.h"

namespace corvane::platform {
namespace {

struct Counter {
  uint64_t frames = 0;
  int16_t next = 0;
};

void CountFrames(void* context, int16_t* out, uint32_t frames) {
  auto* c = static_cast<Counter*>(context);
  for (uint32_t i = 0; i < frames; ++i) {
    out[2 * i] = out[2 * i + 1] = c->next++;
  }
  c->frames += frames;
}

TEST(VirtualAudio, RendersExactlyTheFramesDueByTheClock) {
  VirtualClock clock;
  VirtualAudioDevice device(clock);
  Counter counter;
  ASSERT_EQ(device.Open(CountFrames, &counter), AudioOpenResult::kOk);
  const struct {
    uint32_t advance_ms;
    uint64_t frames_by_then;
  } steps[] = {{1, 44}, {1, 88}, {3, 220}, {10, 661}, {985, 44100}, {7, 44408}};
  for (const auto& s : steps) {
    clock.Sleep(s.advance_ms);
    device.RenderDue();
    EXPECT_EQ(device.FramesRendered(), s.frames_by_then);
    EXPECT_EQ(counter.frames, s.frames_by_then);
  }
  device.Close();
}

TEST(VirtualAudio, TheClockStopsAtEachPassOfThePacedThread) {
  VirtualClock clock;
  std::vector<uint64_t> pass_times;
  clock.BeginPaced();
  std::thread paced([&] {
    // Passes 20 ms apart, then 3 ms apart, as a sound thread with requests waiting.
    for (int i = 0; i < 6; ++i) {
      clock.WaitPaced(i < 3 ? 20 : 3);
      pass_times.push_back(clock.Now64());
    }
    clock.EndPaced();
  });
  // Sleeps of any size never jump over a pass.
  for (int i = 0; i < 10; ++i) clock.Sleep(17);
  paced.join();
  EXPECT_EQ(pass_times, (std::vector<uint64_t>{20, 40, 60, 63, 66, 69}));
  EXPECT_EQ(clock.Now64(), 170u);
}

TEST(VirtualAudio, APassAskedForNowTakesNoVirtualTime) {
  VirtualClock clock;
  std::vector<uint64_t> pass_times;
  clock.BeginPaced();
  std::thread paced([&] {
    for (int i = 0; i < 3; ++i) {
      clock.WaitPaced(20);
      pass_times.push_back(clock.Now64());
    }
    clock.EndPaced();
  });
  clock.Sleep(5);
  clock.RunPacedNow();  // a pass at 5; the next one is due at 25
  EXPECT_EQ(clock.Now64(), 5u);
  clock.Sleep(40);  // passes at 25 and 45, the thread's last
  paced.join();
  EXPECT_EQ(pass_times, (std::vector<uint64_t>{5, 25, 45}));
  clock.RunPacedNow();  // nobody paced: returns at once
  EXPECT_EQ(clock.Now64(), 45u);
}

}  // namespace
}  // namespace corvane::platform
