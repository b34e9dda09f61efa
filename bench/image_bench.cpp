// Speed of engine image decoding: a 1280 x 720 picture in the zlib and the snappy method,
// decoded by two render workers (one part each) beside the same decode on one thread, and beside
// libpng decoding the same picture as a PNG. The goal for two workers is at least 1.7 times the
// one-thread speed; the "speedup" counter of the two-worker runs gives it directly.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <string>
#include <vector>

#include "image/decoders.h"
#include "image/engine_image_format.h"
#include "platform/headless/headless_platform.h"
#include "present/render_workers.h"

namespace {

using namespace corvane;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// A drawn-looking background: gradients, flat areas and a little noise, opaque.
std::vector<uint8_t> Scene() {
  std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
  uint32_t noise = 1;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245 + 12345;
      uint8_t* p = &bgra[(size_t(y) * kWidth + x) * 4];
      bool sky = y < kHeight / 2;
      p[0] = uint8_t(sky ? 200 + y / 8 : 60 + ((x / 40 + y / 40) % 2) * 30 + ((noise >> 16) & 3));
      p[1] = uint8_t(sky ? 120 + x / 16 : 90 + ((noise >> 20) & 7));
      p[2] = uint8_t(sky ? 80 : 40 + x / 32);
      p[3] = 0xFF;
    }
  }
  return bgra;
}

struct Fixture {
  std::vector<uint8_t> engine_image[4];
  std::vector<uint8_t> png;
  present::RenderWorkers two_workers;

  Fixture() {
    static platform::HeadlessPlatform quiet(platform::HeadlessPlatform::Settings{.quiet = true});
    platform::Install(&quiet);
    std::vector<uint8_t> bgra = Scene();
    std::string error;
    for (uint32_t method : {image::qcg::kMethodZlib, image::qcg::kMethodSnappy}) {
      image::qcg::WriteEngineImage(bgra.data(), kWidth, kHeight, method, &engine_image[method],
                                   &error);
    }
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    header.width = kWidth;
    header.height = kHeight;
    header.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&header, nullptr, &size, 0, bgra.data(), 0, nullptr);
    png.resize(size);
    png_image_write_to_memory(&header, png.data(), &size, 0, bgra.data(), 0, nullptr);
    png.resize(size);
    two_workers.Start(2);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

double SecondsPerDecode(const std::vector<uint8_t>& file, present::RenderWorkers* workers,
                        int rounds) {
  image::PixelBuffer pixels;
  image::ImageTarget target{0, 0, &pixels, false};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) image::DecodeEngineImage(file, "bench", target, workers);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void EngineImage(benchmark::State& state, uint32_t method, bool workers) {
  const std::vector<uint8_t>& file = Data().engine_image[method];
  present::RenderWorkers* pool = workers ? &Data().two_workers : nullptr;
  image::PixelBuffer pixels;
  image::ImageTarget target{0, 0, &pixels, false};
  for (auto _ : state) {
    if (image::DecodeEngineImage(file, "bench", target, pool) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
  if (workers) {
    // One thread and two workers measured back to back, so that load from elsewhere on the
    // machine hits both alike.
    double one = SecondsPerDecode(file, nullptr, 20), two = SecondsPerDecode(file, pool, 20);
    state.counters["speedup"] = one / two;
  }
}

void BM_EngineImageZlibOneThread(benchmark::State& s) {
  EngineImage(s, 1, false);
}
void BM_EngineImageZlibTwoWorkers(benchmark::State& s) {
  EngineImage(s, 1, true);
}
void BM_EngineImageSnappyOneThread(benchmark::State& s) {
  EngineImage(s, 2, false);
}
void BM_EngineImageSnappyTwoWorkers(benchmark::State& s) {
  EngineImage(s, 2, true);
}

void BM_PngLibpng(benchmark::State& state) {
  const std::vector<uint8_t>& file = Data().png;
  image::PixelBuffer pixels;
  image::ImageTarget target{0, 0, &pixels, false};
  for (auto _ : state) {
    if (image::DecodePng(file, "bench", target) != 0) state.SkipWithError("failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

BENCHMARK(BM_EngineImageZlibOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineImageZlibTwoWorkers)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineImageSnappyOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineImageSnappyTwoWorkers)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
