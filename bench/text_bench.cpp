// Speed of text drawing: a 40-character Japanese line at size 28 with a five-copy edge effect,
// antialiased, into a transparent layer, glyphs warm in the cache (a text window redrawn). Each
// iteration first restores the layer from a clear copy, as a window clears its text layer before
// drawing; the memcpy beside it measures that restore alone. Goal: under 1 ms per line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "image/pixel_buffer.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text/text_drawing.h"

namespace {

using namespace corvane;

constexpr int32_t kWidth = 1184;
constexpr int32_t kHeight = 48;

const char kLine[] =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い所";

struct Fixture {
  image::PixelBuffer layer;
  image::PixelBuffer clear;
  std::string text;
  text::FontSlot slot;

  Fixture() {
    static platform::HeadlessPlatform quiet(platform::HeadlessPlatform::Settings{.quiet = true});
    platform::Install(&quiet);
    text::ResetFontSlots();
    text = platform::Utf8ToCp932Lossy(kLine);
    slot = text::Slot(0);
    slot.size = 28;
    slot.cellHeight = 28;
    slot.colour1 = 0x202020;
    slot.colour2 = 0x606060;
    layer.Resize(kWidth, kHeight);
    clear.Resize(kWidth, kHeight);
    text::DrawText(layer, 4, 8, 2, slot, text);  // warms the cache
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_JapaneseLineWithEdge(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::memcpy(f.layer.data(), f.clear.data(), f.layer.size_bytes());
    text::DrawText(f.layer, 4, 8, 2, f.slot, f.text);
    benchmark::DoNotOptimize(f.layer.data());
  }
  state.counters["chars"] = 40;
}
BENCHMARK(BM_JapaneseLineWithEdge)->Unit(benchmark::kMicrosecond);

void BM_JapaneseLinePlain(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::memcpy(f.layer.data(), f.clear.data(), f.layer.size_bytes());
    text::DrawText(f.layer, 4, 8, 0, f.slot, f.text);
    benchmark::DoNotOptimize(f.layer.data());
  }
}
BENCHMARK(BM_JapaneseLinePlain)->Unit(benchmark::kMicrosecond);

// The restore alone: the floor under the figures above.
void BM_LayerRestoreMemcpy(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::memcpy(f.layer.data(), f.clear.data(), f.layer.size_bytes());
    benchmark::DoNotOptimize(f.layer.data());
  }
}
BENCHMARK(BM_LayerRestoreMemcpy)->Unit(benchmark::kMicrosecond);

// A cold cache: the line rasterised from the font each time.
void BM_JapaneseLineCold(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    text::ClearGlyphCache();
    text::DrawText(f.layer, 4, 8, 0, f.slot, f.text);
    benchmark::DoNotOptimize(f.layer.data());
  }
}
BENCHMARK(BM_JapaneseLineCold)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
