// Speed of frame composition, beside two baselines measured in the same run:
//  - the memory floor: copy the background into the frame, then for each layer one pass that
//    reads the layer and reads and writes the frame (a saturating byte add), which is the least
//    memory traffic any compositor of these layers has;
//  - pixman's OVER of the same layers (premultiplied, as pixman wants them), one thread.
// The goal: 8 full-frame straight-alpha layers over a 1280 x 720 background within 1.35
// times the floor and at least 2.4 times faster than pixman; every other mode within 2 times the
// cost of normal; bilinear scaling 1280 x 720 -> 1920 x 1080 no slower than pixman's bilinear.
// Ratios are measured back to back inside one benchmark ("x_floor", "pixman_x", "x_normal"),
// because absolute times on a shared machine are noisy.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "layer/blend_kernels.h"
#include "layer/compose.h"
#include "layer/dirty_rect.h"
#include "layer/layer_pixels.h"
#include "layer/layer_tree.h"
#include "platform/headless/headless_platform.h"
#include "present/scalers.h"
#include "runtime/render_workers.h"

#ifdef CORVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace corvane;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kLayers = 8;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

// A straight-alpha picture: colour gradients, and alpha that is opaque in places, clear in
// others and partial in between, as in drawn characters and effects.
std::vector<uint8_t> AlphaPicture(int seed) {
  std::vector<uint8_t> p(kFrameBytes + kWidth * 4 + 4);
  uint32_t noise = 1 + seed;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245 + 12345;
      uint8_t* px = &p[(size_t(y) * kWidth + x) * 4];
      px[0] = uint8_t(x / 5 + seed * 30);
      px[1] = uint8_t(y / 3 + seed * 17);
      px[2] = uint8_t((x + y) / 8);
      const int band = ((x + seed * 97) / 160 + y / 120) % 3;
      px[3] = band == 0 ? 255 : band == 1 ? 0 : uint8_t((noise >> 16) & 255);
    }
  }
  return p;
}

std::vector<uint8_t> Background() {
  std::vector<uint8_t> p = AlphaPicture(9);
  for (size_t i = 3; i < kFrameBytes; i += 4) p[i] = 255;
  return p;
}

// Wall-clock time, or the processor time this process used: work on one thread is timed by the
// latter, which other processes taking turns on the processor do not lengthen.
enum class Clock { kWall, kProcessor };

double Once(const std::function<void()>& work, Clock clock) {
  if (clock == Clock::kProcessor) {
    const std::clock_t start = std::clock();
    work();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
  }
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest run of each piece of work, the runs interleaved so that all see the same spells of
// load. On a shared machine a run is only ever slowed down (by other processes taking the
// processor or the caches), so the fastest is the closest to the truth.
std::vector<double> Fastest(const std::vector<std::function<void()>>& works, int rounds,
                            Clock clock = Clock::kProcessor) {
  std::vector<double> best(works.size(), 1e9);
  for (const auto& work : works) work();  // warm the caches and the pages
  for (int i = 0; i < rounds; ++i) {
    for (size_t w = 0; w < works.size(); ++w) {
      best[w] = std::min(best[w], Once(works[w], clock));
    }
  }
  return best;
}

// Two ways of doing the same work, each run after `between`: the layers of the scene (33 MB) fit
// the processor's last-level cache nearly whole, so a composition run right after another one
// finds much of them there and looks faster than one run after other work. A pass over other
// memory between the runs gives both the same start. Returns the first's time over the second's.
double Beside(const std::function<void()>& first, const std::function<void()>& second,
              const std::function<void()>& between, int rounds, Clock clock) {
  const std::vector<double> times = Fastest({first, between, second, between}, rounds, clock);
  return times[0] / times[2];
}

// --- The engine's composition through the layer tree -----------------------------------------

struct Scene {
  platform::HeadlessPlatform quiet{platform::HeadlessPlatform::Settings{.quiet = true}};
  runtime::RenderWorkers workers;
  std::vector<uint8_t> background = Background();
  std::vector<std::vector<uint8_t>> layers;
  std::vector<layer::Layer*> alpha_layers;
  std::vector<uint8_t> floor_frame = std::vector<uint8_t>(kFrameBytes);

  Scene() {
    platform::Install(&quiet);
    // Most rows compose the same frame again and again, which the kept bottom of a frame would
    // turn into a copy; they measure the compositor itself. Rows about the kept bottom switch it
    // on for their own runs.
    layer::SetComposeCache(false);
    workers.Start(runtime::RenderWorkerCount(2, false));
    layer::CreateLayerTree(kWidth, kHeight);
    AddLayer("bg", 1, background, false);
    for (int i = 0; i < kLayers; ++i) {
      layers.push_back(AlphaPicture(i));
      AddLayer("l" + std::to_string(i), 2 + i, layers.back(), true);
    }
  }

  void AddLayer(const std::string& name, int64_t order, const std::vector<uint8_t>& pixels,
                bool alpha) {
    ObjectNode* node = layer::CreateLayerNode({"W0/" + name, false}, order);
    layer::Layer& l = *layer::LayerOf(node);
    layer::AllocateLayerPixels(l, kWidth, kHeight, name);
    std::memcpy(l.basePixels.data(), pixels.data(), kFrameBytes);
    l.hasAlpha = alpha ? 1 : 0;
    if (alpha) alpha_layers.push_back(&l);
  }

  // Frames are numbered as the engine numbers them: a layer's coverage map is built in the first
  // frame after one in which its pixels were seen unchanged.
  int64_t frame = 0;
  void Compose(runtime::RenderWorkers* pool) {
    ObjectNode* target = layer::DisplayTarget(0);
    layer::MarkLayerDirty(target);
    layer::ComposeTarget(target, ++frame, pool);
    layer::ResetFrameUpdates();
  }

  // Every straight-alpha layer in one blend mode.
  void SetMode(int mode) {
    for (layer::Layer* l : alpha_layers) l->blendMode = uint8_t(mode);
  }

  // The floor over the bytes [begin, end) of the frame.
  void FloorBytes(size_t begin, size_t end) {
    uint8_t* frame = floor_frame.data();
    std::memcpy(frame + begin, background.data() + begin, end - begin);
    for (const std::vector<uint8_t>& l : layers) {
      const uint8_t* src = l.data();
      for (size_t i = begin; i < end; i += 64) {
        for (size_t j = i; j < i + 64; j += 16) {
          const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + j));
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + j), _mm_adds_epu8(a, b));
        }
      }
    }
  }

  void Floor() {
    FloorBytes(0, kFrameBytes);
    benchmark::ClobberMemory();
  }

  // The same floor, its rows split among the render workers as the compositor splits them: the
  // fair yardstick for composition on the workers, which together may draw on more memory
  // bandwidth than one thread.
  // Like the compositor, the workers take bands of rows from a shared count, so that one slowed
  // down by other programs holds the other up little.
  static constexpr int32_t kJobFloor = 900;  // a job kind of this benchmark's own
  static constexpr int32_t kFloorBandRows = 16;
  std::atomic<int32_t> next_floor_band{0};
  void FloorOnWorkers() {
    runtime::SetJobHandler(kJobFloor, [](const runtime::RenderJob& job, int) {
      Scene& scene = *static_cast<Scene*>(job.params);
      const size_t row = size_t(kWidth) * 4;
      for (;;) {
        const int32_t band = scene.next_floor_band.fetch_add(1) * kFloorBandRows;
        if (band >= kHeight) return;
        scene.FloorBytes(band * row, std::min(kHeight, band + kFloorBandRows) * row);
      }
    });
    next_floor_band = 0;
    workers.RunRows(kJobFloor, 0, kHeight, this);
    benchmark::ClobberMemory();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The scene's layers with no solid pixel: alpha 255 lowered to 254, so that no layer hides any
// part of another and the search for solid pixels finds nothing.
const std::vector<std::vector<uint8_t>>& LayersWithoutSolidPixels() {
  static const std::vector<std::vector<uint8_t>> layers = [] {
    std::vector<std::vector<uint8_t>> capped = TheScene().layers;
    for (std::vector<uint8_t>& l : capped) {
      for (size_t i = 3; i < kFrameBytes; i += 4) l[i] = std::min<uint8_t>(l[i], 254);
    }
    return capped;
  }();
  return layers;
}

// The scene's layers with the top one solid all over: it hides every layer below it but the
// opaque background, the case where skipping hidden work pays most.
const std::vector<std::vector<uint8_t>>& LayersUnderASolidTop() {
  static const std::vector<std::vector<uint8_t>> layers = [] {
    std::vector<std::vector<uint8_t>> solid_top = TheScene().layers;
    for (size_t i = 3; i < kFrameBytes; i += 4) solid_top.back()[i] = 255;
    return solid_top;
  }();
  return layers;
}

// Puts these pixels into the scene's straight-alpha layers.
void LoadAlphaLayers(const std::vector<std::vector<uint8_t>>& pixels) {
  Scene& s = TheScene();
  for (size_t i = 0; i < s.alpha_layers.size(); ++i) {
    std::memcpy(s.alpha_layers[i]->basePixels.data(), pixels[i].data(), kFrameBytes);
    s.alpha_layers[i]->adjustedPixels.reset();  // the pixels changed
  }
}

#ifdef CORVANE_HAVE_PIXMAN
struct PixmanScene {
  std::vector<uint32_t> background, frame = std::vector<uint32_t>(size_t(kWidth) * kHeight);
  std::vector<std::vector<uint32_t>> layers;
  pixman_image_t* bg = nullptr;
  pixman_image_t* target = nullptr;
  std::vector<pixman_image_t*> sources;

  explicit PixmanScene(const std::vector<std::vector<uint8_t>>& straight) {
    const Scene& s = TheScene();
    background.assign(reinterpret_cast<const uint32_t*>(s.background.data()),
                      reinterpret_cast<const uint32_t*>(s.background.data()) + frame.size());
    for (const std::vector<uint8_t>& l : straight) {
      std::vector<uint32_t> premultiplied(frame.size());
      for (size_t i = 0; i < frame.size(); ++i) {
        const uint8_t* p = &l[4 * i];
        const uint32_t a = p[3];
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        premultiplied[i] = a << 24 | mul(p[2]) << 16 | mul(p[1]) << 8 | mul(p[0]);
      }
      layers.push_back(std::move(premultiplied));
    }
    bg = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, background.data(), kWidth * 4);
    target = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, frame.data(), kWidth * 4);
    for (std::vector<uint32_t>& l : layers) {
      sources.push_back(
          pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, l.data(), kWidth * 4));
    }
  }

  void Compose() {
    pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    for (pixman_image_t* source : sources) {
      pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth,
                               kHeight);
    }
    benchmark::ClobberMemory();
  }
};

PixmanScene& ThePixmanScene() {
  static PixmanScene scene(TheScene().layers);
  return scene;
}

PixmanScene& PixmanSceneWithoutSolidPixels() {
  static PixmanScene scene(LayersWithoutSolidPixels());
  return scene;
}

PixmanScene& PixmanSceneUnderASolidTop() {
  static PixmanScene scene(LayersUnderASolidTop());
  return scene;
}
#endif

// The eight layers composed (skipping what solid pixels hide, as the engine does), beside the
// floor, the floor split among the workers, pixman, and the same composition drawing every layer
// whole ("x_unskipped": our time over that one's).
enum class Pictures { kAsDrawn, kNoSolidPixels, kSolidTop };

void ComposeEightLayers(benchmark::State& state, bool with_workers, Pictures pictures) {
  Scene& s = TheScene();
  if (pictures == Pictures::kNoSolidPixels) LoadAlphaLayers(LayersWithoutSolidPixels());
  if (pictures == Pictures::kSolidTop) LoadAlphaLayers(LayersUnderASolidTop());
  runtime::RenderWorkers* pool = with_workers ? &s.workers : nullptr;
  for (auto _ : state) s.Compose(pool);
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes * (kLayers + 1));
  state.SetLabel(std::string(layer::BlendIsaName(layer::ActiveBlendIsa())) + ", " +
                 (with_workers ? std::to_string(s.workers.count()) + " workers" : "one thread"));
  auto unskipped = [&] {
    layer::SetHiddenPixelSkipping(layer::HiddenPixelSkipping::kOff);
    s.Compose(pool);
    layer::SetHiddenPixelSkipping(layer::HiddenPixelSkipping::kWhereWorthwhile);
  };
  auto unmapped = [&] {
    layer::SetCoverMaps(false);
    s.Compose(pool);
    layer::SetCoverMaps(true);
  };
  std::vector<std::function<void()>> works = {[&] { s.Compose(pool); }, [&] { s.Floor(); },
                                              [&] { s.FloorOnWorkers(); }, unskipped};
#ifdef CORVANE_HAVE_PIXMAN
  PixmanScene& pixman = pictures == Pictures::kAsDrawn         ? ThePixmanScene()
                        : pictures == Pictures::kNoSolidPixels ? PixmanSceneWithoutSolidPixels()
                                                               : PixmanSceneUnderASolidTop();
  works.push_back([&] { pixman.Compose(); });
#endif
  const std::vector<double> times =
      Fastest(works, 100, with_workers ? Clock::kWall : Clock::kProcessor);
  state.counters["ms"] = times[0] * 1e3;
  state.counters["x_floor"] = times[0] / times[1];
  if (with_workers) state.counters["x_floor_split"] = times[0] / times[2];
  state.counters["x_unskipped"] = times[0] / times[3];
  state.counters["x_unmapped"] = Beside([&] { s.Compose(pool); }, unmapped, [&] { s.Floor(); }, 100,
                                        with_workers ? Clock::kWall : Clock::kProcessor);
#ifdef CORVANE_HAVE_PIXMAN
  state.counters["pixman_x"] = times[4] / times[0];
#endif
  if (pictures == Pictures::kAsDrawn) {
    // The same frame composed again with the kept bottom switched on: every op repeats, so from
    // the third frame on it is a copy of the kept pixels (a game composes no frame in which
    // nothing changed; see the rows below for frames that change).
    auto cached = [&] {
      layer::SetComposeCache(true);
      s.Compose(pool);
      layer::SetComposeCache(false);
    };
    state.counters["x_uncached"] = Beside(
        cached, [&] { s.Compose(pool); }, [&] { s.Floor(); }, 100,
        with_workers ? Clock::kWall : Clock::kProcessor);
  }
  if (pictures != Pictures::kAsDrawn) LoadAlphaLayers(s.layers);
}

void BM_ComposeEightAlphaLayers(benchmark::State& state, bool with_workers) {
  ComposeEightLayers(state, with_workers, Pictures::kAsDrawn);
}
BENCHMARK_CAPTURE(BM_ComposeEightAlphaLayers, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeEightAlphaLayers, workers, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same layers without a single solid pixel: nothing is hidden, and what looking for solid
// pixels costs shows in "x_unskipped".
void BM_ComposeEightLayersNoSolidPixels(benchmark::State& state, bool with_workers) {
  ComposeEightLayers(state, with_workers, Pictures::kNoSolidPixels);
}
BENCHMARK_CAPTURE(BM_ComposeEightLayersNoSolidPixels, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeEightLayersNoSolidPixels, workers, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same layers, the top one solid all over: what skipping hidden work gains at best.
void BM_ComposeEightLayersSolidTop(benchmark::State& state, bool with_workers) {
  ComposeEightLayers(state, with_workers, Pictures::kSolidTop);
}
BENCHMARK_CAPTURE(BM_ComposeEightLayersSolidTop, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeEightLayersSolidTop, workers, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Eight layers as a scene shows characters and text over a background: each layer is the frame's
// size, with a figure of the scene's pictures in a part of it (a different part in each) and
// clear pixels around it (transparent grey as pictures load, or zero as text is drawn on a new
// layer), all in mode 0; half of them at opacity 256, half fading in at 192. Beside the same frames
// without coverage maps ("x_unmapped") and pixman.
std::vector<std::vector<uint8_t>> Figures() {
  std::vector<std::vector<uint8_t>> figures = TheScene().layers;
  for (size_t i = 0; i < figures.size(); ++i) {
    const int32_t x0 = 60 + 140 * int32_t(i), x1 = x0 + 360, y0 = i % 2 ? 40 : 420;
    const int32_t y1 = i % 2 ? kHeight : 560;  // a figure, or a line of text
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (y >= y0 && y < y1 && x >= x0 && x < x1) continue;
        const uint32_t around = i % 2 ? 0x00808080u : 0;  // as pictures load, as text is drawn
        std::memcpy(&figures[i][(size_t(y) * kWidth + x) * 4], &around, 4);
      }
    }
  }
  return figures;
}

void BM_ComposeEightFigures(benchmark::State& state) {
  Scene& s = TheScene();
  static const std::vector<std::vector<uint8_t>> figures = Figures();
  LoadAlphaLayers(figures);
  for (size_t i = 0; i < s.alpha_layers.size(); ++i) {
    s.alpha_layers[i]->opacity = i % 2 ? 256 : 192;
  }
  for (auto _ : state) s.Compose(nullptr);
  auto unmapped = [&] {
    layer::SetCoverMaps(false);
    s.Compose(nullptr);
    layer::SetCoverMaps(true);
  };
  std::vector<std::function<void()>> works = {[&] { s.Compose(nullptr); }};
#ifdef CORVANE_HAVE_PIXMAN
  static PixmanScene pixman(figures);
  works.push_back([&] { pixman.Compose(); });
#endif
  const std::vector<double> times = Fastest(works, 100);
  state.counters["ms"] = times[0] * 1e3;
  state.counters["x_unmapped"] =
      Beside([&] { s.Compose(nullptr); }, unmapped, [&] { s.Floor(); }, 100, Clock::kProcessor);
#ifdef CORVANE_HAVE_PIXMAN
  state.counters["pixman_x"] = times[1] / times[0];
#endif
  state.SetLabel("one thread");
  for (layer::Layer* l : s.alpha_layers) l->opacity = 256;
  LoadAlphaLayers(s.layers);
}
BENCHMARK(BM_ComposeEightFigures)->UseRealTime()->Unit(benchmark::kMillisecond);

// The eight layers with their pixels changed before every frame (marked so, not rewritten), so
// that no coverage map is ever built: beside the same frames without coverage maps
// ("x_unmapped"), what keeping track of changed layers costs a frame where maps cannot help.
void BM_ComposeEightLayersChangedEveryFrame(benchmark::State& state) {
  Scene& s = TheScene();
  auto changed = [&] {
    for (layer::Layer* l : s.alpha_layers) l->adjustedPixels.reset();
    s.Compose(nullptr);
  };
  for (auto _ : state) changed();
  auto unmapped = [&] {
    layer::SetCoverMaps(false);
    changed();
    layer::SetCoverMaps(true);
  };
  state.counters["x_unmapped"] = Beside(
      changed, unmapped, [&] { s.Floor(); }, 100, Clock::kProcessor);
  // With the kept bottom on: no op ever repeats, so nothing is kept; what looking costs.
  auto cached = [&] {
    layer::SetComposeCache(true);
    changed();
    layer::SetComposeCache(false);
  };
  state.counters["x_uncached"] = Beside(
      cached, changed, [&] { s.Floor(); }, 100, Clock::kProcessor);
  state.SetLabel("one thread");
}
BENCHMARK(BM_ComposeEightLayersChangedEveryFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// The eight layers with only the top one changing every frame, as in a game a character fades in
// over the others or is redrawn: its opacity stepping like a fade, or its pixels marked changed
// (as every writer marks them; not rewritten, which would add the writer's own cost). With the
// kept bottom on (the engine's default), the frames start from the kept composition of the seven
// layers below; "ms", "x_floor" (over the floor of the whole eight-layer frame) and "pixman_x"
// (pixman composing every layer) are with it; "x_uncached" is our time over the same frames with
// it off. Every run follows a pass over other memory, as a frame follows other work in a game.
enum class TopChange { kOpacity, kPixels };

void ComposeWithTopChanging(benchmark::State& state, bool with_workers, TopChange change) {
  Scene& s = TheScene();
  runtime::RenderWorkers* pool = with_workers ? &s.workers : nullptr;
  layer::Layer& top = *s.alpha_layers.back();
  int16_t step = 0;
  auto frame = [&](bool cached) {
    if (change == TopChange::kOpacity) {
      step = int16_t(step % 32 + 1);
      top.opacity = int16_t(8 * step);
    } else {
      top.adjustedPixels.reset();
    }
    layer::SetComposeCache(cached);
    s.Compose(pool);
    layer::SetComposeCache(false);
  };
  for (auto _ : state) frame(true);
  const Clock clock = with_workers ? Clock::kWall : Clock::kProcessor;
  auto between = [&] { s.Floor(); };
  std::vector<std::function<void()>> works = {[&] { frame(true); }, between, [&] { frame(false); },
                                              between, [&] { s.Floor(); }};
#ifdef CORVANE_HAVE_PIXMAN
  works.push_back([&] { ThePixmanScene().Compose(); });
#endif
  const std::vector<double> times = Fastest(works, 100, clock);
  state.counters["ms"] = times[0] * 1e3;
  state.counters["x_uncached"] = times[0] / times[2];
  state.counters["x_floor"] = times[0] / times[4];
#ifdef CORVANE_HAVE_PIXMAN
  state.counters["pixman_x"] = times[5] / times[0];
#endif
  state.SetLabel(with_workers ? std::to_string(s.workers.count()) + " workers, kept bottom"
                              : "one thread, kept bottom");
  top.opacity = 256;
}

void BM_ComposeEightLayersTopFading(benchmark::State& state, bool with_workers) {
  ComposeWithTopChanging(state, with_workers, TopChange::kOpacity);
}
BENCHMARK_CAPTURE(BM_ComposeEightLayersTopFading, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeEightLayersTopFading, workers, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ComposeEightLayersTopRedrawn(benchmark::State& state, bool with_workers) {
  ComposeWithTopChanging(state, with_workers, TopChange::kPixels);
}
BENCHMARK_CAPTURE(BM_ComposeEightLayersTopRedrawn, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeEightLayersTopRedrawn, workers, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same composition with every layer in one mode, beside all of them in mode 0: what a mode
// costs in a frame, where reading the layers is part of every mode's cost. On one thread (timed
// in processor time) and on the render workers (the engine composes there; wall-clock time).
void BM_ComposeEightLayersInMode(benchmark::State& state) {
  Scene& s = TheScene();
  const int mode = int(state.range(0));
  const bool with_workers = state.range(1) != 0;
  runtime::RenderWorkers* pool = with_workers ? &s.workers : nullptr;
  auto compose = [&](int m) {
    s.SetMode(m);
    s.Compose(pool);
  };
  for (auto _ : state) compose(mode);
  // Mode 0's solid pixels hide parts of the layers below, which the other modes' do not: beside
  // mode 0 drawing every layer whole the ratio is what the mode's arithmetic costs
  // ("x_normal"), beside mode 0 as the engine draws it what the frame costs
  // ("x_normal_skipped").
  auto normal_unskipped = [&] {
    layer::SetHiddenPixelSkipping(layer::HiddenPixelSkipping::kOff);
    compose(0);
    layer::SetHiddenPixelSkipping(layer::HiddenPixelSkipping::kWhereWorthwhile);
  };
  const std::vector<double> times =
      Fastest({[&] { compose(mode); }, normal_unskipped, [&] { compose(0); }}, 20,
              with_workers ? Clock::kWall : Clock::kProcessor);
  s.SetMode(0);
  state.counters["x_normal"] = times[0] / times[1];
  state.counters["x_normal_skipped"] = times[0] / times[2];
  state.SetLabel(std::string(layer::BlendIsaName(layer::ActiveBlendIsa())) + ", " +
                 (with_workers ? std::to_string(s.workers.count()) + " workers" : "one thread"));
}
BENCHMARK(BM_ComposeEightLayersInMode)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 18, 1), {0, 1}})
    ->ArgNames({"mode", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_MemoryFloor(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) s.Floor();
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes * (kLayers + 1));
}
BENCHMARK(BM_MemoryFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef CORVANE_HAVE_PIXMAN
void BM_PixmanOver(benchmark::State& state) {
  PixmanScene& s = ThePixmanScene();
  for (auto _ : state) s.Compose();
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes * (kLayers + 1));
}
BENCHMARK(BM_PixmanOver)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// --- Each mode's kernels over one full-frame layer, one thread ---------------------------------

void BlendFrame(layer::BlendForm form, int mode, int32_t opacity, std::vector<uint8_t>& frame) {
  Scene& s = TheScene();
  const layer::RowKernel kernel = layer::SelectKernel(layer::ActiveKernels(), form, mode, opacity);
  int32_t map[256];
  layer::BuildRuleWeightMap(128, 64, opacity, map);
  const layer::BlendParams params{opacity, map};
  const uint8_t* src = s.layers[0].data();
  const uint8_t* rule = s.layers[1].data();
  for (int32_t y = 0; y < kHeight; ++y) {
    const size_t row = size_t(y) * kWidth * 4;
    kernel(frame.data() + row, src + row, rule + row, params, kWidth);
  }
  benchmark::ClobberMemory();
}

void BM_Mode(benchmark::State& state) {
  const int mode = int(state.range(0));
  const auto form = layer::BlendForm(state.range(1));
  std::vector<uint8_t> frame = TheScene().background;
  for (auto _ : state) BlendFrame(form, mode, 256, frame);
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
  const std::vector<double> times = Fastest(
      {[&] { BlendFrame(form, mode, 256, frame); }, [&] { BlendFrame(form, 0, 256, frame); }}, 40);
  state.counters["x_normal"] = times[0] / times[1];
}
BENCHMARK(BM_Mode)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 18, 1), {int(layer::BlendForm::kAlpha)}})
    ->ArgNames({"mode", "form"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mode)
    ->ArgsProduct({{0, 3, 15, 16},
                   {int(layer::BlendForm::kOpaque), int(layer::BlendForm::kRule),
                    int(layer::BlendForm::kRuleAlpha)}})
    ->ArgNames({"mode", "form"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Normal alpha blending in every instruction set this processor has.
void BM_AlphaNormalByInstructionSet(benchmark::State& state) {
  const auto isa = layer::BlendIsa(state.range(0));
  const layer::KernelSet* set = layer::KernelsFor(isa);
  if (!set) {
    state.SkipWithError("not on this processor");
    return;
  }
  state.SetLabel(layer::BlendIsaName(isa));
  std::vector<uint8_t> frame = TheScene().background;
  const uint8_t* src = TheScene().layers[0].data();
  const layer::RowKernel kernel = layer::SelectKernel(*set, layer::BlendForm::kAlpha, 0, 256);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      const size_t row = size_t(y) * kWidth * 4;
      kernel(frame.data() + row, src + row, nullptr, {}, kWidth);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_AlphaNormalByInstructionSet)
    ->DenseRange(0, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same over four rows that stay in the first-level cache: the kernels' own cost, without the
// memory's. Bytes per second count the frame's bytes, as above.
void BM_AlphaNormalInCache(benchmark::State& state) {
  const auto isa = layer::BlendIsa(state.range(0));
  const layer::KernelSet* set = layer::KernelsFor(isa);
  if (!set) {
    state.SkipWithError("not on this processor");
    return;
  }
  state.SetLabel(layer::BlendIsaName(isa));
  constexpr int32_t kRows = 4;
  std::vector<uint8_t> frame(TheScene().background.begin(),
                             TheScene().background.begin() + kRows * kWidth * 4);
  // Rows from the middle of the picture, where all three kinds of alpha occur.
  const uint8_t* src = TheScene().layers[0].data() + size_t(kHeight / 2) * kWidth * 4;
  const layer::RowKernel kernel = layer::SelectKernel(*set, layer::BlendForm::kAlpha, 0, 256);
  for (auto _ : state) {
    for (int32_t y = 0; y < kRows; ++y) {
      const size_t row = size_t(y) * kWidth * 4;
      kernel(frame.data() + row, src + row, nullptr, {}, kWidth);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kWidth * 4);
}
BENCHMARK(BM_AlphaNormalInCache)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kNanosecond);

// --- Bilinear scaling 1280 x 720 -> 1920 x 1080 -------------------------------------------------

void BM_ScaleBilinear(benchmark::State& state, bool with_workers) {
  Scene& s = TheScene();
  image::PixelBuffer from, to;
  from.Resize(kWidth, kHeight);
  std::memcpy(from.data(), s.background.data(), kFrameBytes);
  to.Resize(1920, 1080);
  runtime::RenderWorkers* pool = with_workers ? &s.workers : nullptr;
  auto scale = [&] {
    present::ScaleBilinear(from, to, false, pool);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) scale();
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
#ifdef CORVANE_HAVE_PIXMAN
  std::vector<uint32_t> out(1920 * 1080);
  pixman_image_t* source = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(from.data()), kWidth * 4);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, 1920, 1080, out.data(), 1920 * 4);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kWidth) / 1920),
                              pixman_double_to_fixed(double(kHeight) / 1080));
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const std::vector<double> times =
      Fastest({scale,
               [&] {
                 pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0,
                                          1920, 1080);
                 benchmark::ClobberMemory();
               }},
              30, with_workers ? Clock::kWall : Clock::kProcessor);
  state.counters["pixman_x"] = times[1] / times[0];
  pixman_image_unref(source);
  pixman_image_unref(target);
#endif
  state.SetLabel(with_workers ? std::to_string(s.workers.count()) + " workers" : "one thread");
}
BENCHMARK_CAPTURE(BM_ScaleBilinear, one_thread, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleBilinear, workers, true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
