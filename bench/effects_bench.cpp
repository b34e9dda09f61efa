// Speed of the image operations on a 1280 x 720 layer, each beside a copy of the same picture
// (the memory floor of any operation that reads and writes every pixel), measured in the same
// run: the "x_copy" counter is how many copies one operation costs. Scaling runs on the render
// workers as the command runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "effects/effect_ops.h"
#include "runtime/render_workers.h"

namespace {

using namespace corvane;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

image::PixelBuffer Picture() {
  image::PixelBuffer b;
  b.Resize(kWidth, kHeight);
  uint32_t noise = 1;
  for (size_t i = 0; i < b.size_bytes(); ++i) {
    noise = noise * 1103515245 + 12345;
    b.data()[i] = uint8_t((i / 4 % kWidth) + (noise >> 28));
  }
  return b;
}

double CopySeconds(const image::PixelBuffer& from, image::PixelBuffer& to) {
  const auto start = std::chrono::steady_clock::now();
  std::memcpy(to.data(), from.data(), from.size_bytes());
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Op>
void Measure(benchmark::State& state, Op op) {
  const image::PixelBuffer source = Picture();
  image::PixelBuffer work = Picture();
  double op_seconds = 0, copy_seconds = 0;
  for (auto _ : state) {
    copy_seconds += CopySeconds(source, work);
    const auto start = std::chrono::steady_clock::now();
    op(work);
    benchmark::ClobberMemory();
    op_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_copy"] = op_seconds / copy_seconds;
}

const effects::PixelRect kWhole{0, 0, kWidth, kHeight};

void BM_Brightness(benchmark::State& state) {
  Measure(state, [](image::PixelBuffer& b) { effects::Brightness(b, kWhole, 200); });
}
void BM_BoxBlur(benchmark::State& state) {
  Measure(state, [&](image::PixelBuffer& b) {
    effects::Blur(b, kWhole, 2, static_cast<int32_t>(state.range(0)), true);
  });
}
void BM_Mosaic(benchmark::State& state) {
  Measure(state, [](image::PixelBuffer& b) { effects::Mosaic(b, kWhole, 16); });
}
void BM_Swirl(benchmark::State& state) {
  Measure(state, [](image::PixelBuffer& b) { effects::Swirl(b, kWhole, 3600); });
}
void BM_ScaleAreaOnWorkers(benchmark::State& state) {
  runtime::RenderWorkers workers;
  workers.Start(2);
  image::PixelBuffer out;
  out.Resize(kWidth / 2, kHeight / 2);
  Measure(state, [&](image::PixelBuffer& b) { effects::Scale(b, kWhole, 41, out, &workers); });
  workers.Stop();
}

BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mosaic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swirl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleAreaOnWorkers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
