// Speed of the mixer's render function, which runs on the audio device's thread: 32 voices
// mixed into one device period of 1024 frames, at the output rate (the plain copy path) and
// resampled with a changed frequency (the interpolating path), beside a memcpy of the same
// output in the same run. The callback must stay far below a period's 23.2 ms: under 5 % of one
// core means under about 1.16 ms per 1024 frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "sound/mixer.h"

namespace {

using corvane::sound::Mixer;
using corvane::sound::PackedFrame;
using corvane::sound::PackFrame;
using corvane::sound::Voice;

constexpr int kVoices = 32;
constexpr uint32_t kPeriod = 1024;

void MixVoices(benchmark::State& state, uint32_t source_rate) {
  auto mixer = std::make_unique<Mixer>();
  std::vector<std::unique_ptr<Voice>> voices;
  std::vector<PackedFrame> frames(1 << 16);
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i] = PackFrame(int16_t(i * 7), int16_t(-int(i) * 3));
  for (int v = 0; v < kVoices; ++v) {
    voices.push_back(std::make_unique<Voice>(1 << 16));
    voices.back()->SetSourceRate(source_rate);
    voices.back()->SetGains(30000 + v, 20000 - v);
    voices.back()->SetPlaying(true);
    mixer->Attach(voices.back().get());
  }
  std::vector<int16_t> out(2 * kPeriod);
  for (auto _ : state) {
    state.PauseTiming();
    // Keep every ring full, as the sound thread does between periods.
    for (auto& v : voices) v->Push(frames.data(), v->FreeFrames());
    state.ResumeTiming();
    Mixer::Render(mixer.get(), out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPeriod);
}

void BM_Mix32VoicesAtTheOutputRate(benchmark::State& state) {
  MixVoices(state, corvane::platform::kAudioRate);
}
BENCHMARK(BM_Mix32VoicesAtTheOutputRate);

void BM_Mix32VoicesResampled(benchmark::State& state) {
  MixVoices(state, 33075);  // frequency 128 of a 44.1 kHz sound
}
BENCHMARK(BM_Mix32VoicesResampled);

void BM_BaselineCopyOfOnePeriod(benchmark::State& state) {
  std::vector<int16_t> in(2 * kPeriod * kVoices, 3), out(2 * kPeriod * kVoices);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPeriod);
}
BENCHMARK(BM_BaselineCopyOfOnePeriod);

}  // namespace

BENCHMARK_MAIN();
