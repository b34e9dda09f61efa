#include "present/scalers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "present/scaler_rows.h"
#include "runtime/engine_settings.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#define CORVANE_SCALER_SSE2 1
#else
#define CORVANE_SCALER_SSE2 0
#endif

namespace corvane::present {
namespace {

// Workers take chunks of output rows from a shared count rather than a fixed share each, so that
// a worker slowed down by other programs holds the others up by one chunk at most. Calls
// rows(first, end) for chunk after chunk until none is left.
constexpr int32_t kChunkRows = 32;

template <class Rows>
void ForEachChunk(std::atomic<int32_t>& next_chunk, int32_t height, Rows rows) {
  for (;;) {
    const int32_t first = next_chunk.fetch_add(1, std::memory_order_relaxed) * kChunkRows;
    if (first >= height) return;
    rows(first, std::min(height, first + kChunkRows));
  }
}

// --- Nearest neighbour ----------------------------------------------------------------------

struct NearestJob {
  const image::PixelBuffer* from = nullptr;
  image::PixelBuffer* to = nullptr;
  std::vector<int32_t> columns;  // source column of each output column, -1 outside
  std::vector<int32_t> rows;
  std::atomic<int32_t> next_chunk{0};  // see ForEachChunk
};

// Source index of every output index of an axis; an index past the source is -1 (cleared).
std::vector<int32_t> NearestSteps(int32_t source, int32_t destination) {
  const int64_t step = (int64_t{source} << 16) / destination;
  std::vector<int32_t> steps(static_cast<size_t>(destination));
  for (int32_t k = 0; k < destination; ++k) {
    const int64_t index = (k * step) >> 16;
    steps[k] = index < source ? static_cast<int32_t>(index) : -1;
  }
  return steps;
}

void NearestRow(const NearestJob& n, int32_t y) {
  const int32_t width = n.to->width();
  uint32_t* out = reinterpret_cast<uint32_t*>(n.to->Row(y));
  if (n.rows[y] < 0) {
    std::memset(out, 0, 4 * static_cast<size_t>(width));
    return;
  }
  const uint8_t* in = n.from->Row(n.rows[y]);
  for (int32_t x = 0; x < width; ++x) {
    uint32_t pixel = 0;
    if (n.columns[x] >= 0) std::memcpy(&pixel, in + 4 * static_cast<size_t>(n.columns[x]), 4);
    out[x] = pixel;
  }
}

// Output rows chunk by chunk until none is left; the job's own rows are not used.
void NearestRows(const runtime::RenderJob& job, int) {
  NearestJob& n = *static_cast<NearestJob*>(job.params);
  ForEachChunk(n.next_chunk, n.to->height(), [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) NearestRow(n, y);
  });
}

// --- Bilinear -------------------------------------------------------------------------------

std::vector<Tap> BilinearTaps(int32_t source, int32_t destination, bool sharpen) {
  // A destination of 1 divides by 1, not 0.
  const int64_t divisor = std::max<int64_t>(destination - 1, 1);
  std::vector<Tap> taps(static_cast<size_t>(destination));
  for (int32_t k = 0; k < destination; ++k) {
    const int64_t position = (int64_t{k} * 256) * (source - 1) / divisor;
    Tap& tap = taps[k];
    tap.first = static_cast<int32_t>(position >> 8);
    tap.second = std::min(tap.first + 1, source - 1);
    const int fraction = static_cast<int>(position & 255);
    tap.fraction = sharpen ? SharpenedFraction(fraction) : static_cast<uint16_t>(fraction);
  }
  return taps;
}

struct BilinearJob {
  const image::PixelBuffer* from = nullptr;
  image::PixelBuffer* to = nullptr;
  std::vector<Tap> columns;
  std::vector<uint32_t> column_weights;    // (f << 16) | (256 - f) of each column
  std::vector<uint16_t> column_fractions;  // f of each column, four times
  std::vector<Tap> rows;
  std::atomic<int32_t> next_chunk{0};  // see ForEachChunk
};

// The widest inner loops the processor (and the engine settings) allow, or none.
struct WideRows {
  MixColumnsFn columns = nullptr;
  MixRowsFn rows = nullptr;
};

WideRows PickWideRows() {
#if defined(__x86_64__)
  const runtime::EngineSettings& settings = runtime::Settings();
  if (settings.simd_allowed && settings.sse2_allowed && __builtin_cpu_supports("avx2")) {
    return {MixColumnsAvx2, MixRowsAvx2};
  }
#endif
  return {};
}

const WideRows& Wide() {
  static const WideRows wide = PickWideRows();
  return wide;
}

inline int Mix(int a, int b, int f) {
  return (a * (256 - f) + b * f) >> 8;
}

#if CORVANE_SCALER_SSE2
// One pixel's four channels, each (a x (256 - f) + b x f) >> 8, from interleaved 16-bit (a, b)
// pairs and the weights of lane kLane of w.
template <int kLane>
__m128i MixPair(__m128i pairs, __m128i w) {
  return _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_shuffle_epi32(w, kLane)), 8);
}
#endif

// One source row scaled horizontally: every output column mixes its two neighbours per channel.
// `weights` holds (f << 16) | (256 - f) per column.
void MixColumns(const uint8_t* in, const BilinearJob& b, uint8_t* out) {
  const std::vector<Tap>& columns = b.columns;
  const std::vector<uint32_t>& weights = b.column_weights;
  const int32_t width = static_cast<int32_t>(columns.size());
  int32_t x = 0;
  if (Wide().columns) x = Wide().columns(in, columns.data(), b.column_fractions.data(), width, out);
#if CORVANE_SCALER_SSE2
  // Four output pixels per step. A pixel's two neighbours are read together (the second is the
  // next pixel; at the far end, where the fraction is 0, that is the buffer's spare pixel),
  // interleaved channel by channel, widened to 16 bits and multiplied pairwise with (256 - f, f),
  // which adds the two products.
  const __m128i zero = _mm_setzero_si128();
  auto pair = [&](int32_t column) {
    const __m128i both = _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>(in + 4 * static_cast<size_t>(columns[column].first)));
    return _mm_unpacklo_epi8(both, _mm_srli_si128(both, 4));
  };
  for (; x + 4 <= width; x += 4) {
    const __m128i first = _mm_unpacklo_epi64(pair(x), pair(x + 1));
    const __m128i second = _mm_unpacklo_epi64(pair(x + 2), pair(x + 3));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[x]));
    const __m128i lo = _mm_packs_epi32(MixPair<0x00>(_mm_unpacklo_epi8(first, zero), w),
                                       MixPair<0x55>(_mm_unpackhi_epi8(first, zero), w));
    const __m128i hi = _mm_packs_epi32(MixPair<0xAA>(_mm_unpacklo_epi8(second, zero), w),
                                       MixPair<0xFF>(_mm_unpackhi_epi8(second, zero), w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<size_t>(x)),
                     _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < width; ++x) {
    const Tap& t = columns[x];
    const uint8_t* a = in + 4 * static_cast<size_t>(t.first);
    const uint8_t* b = in + 4 * static_cast<size_t>(t.second);
    for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<uint8_t>(Mix(a[c], b[c], t.fraction));
  }
}

// Two horizontally scaled rows mixed with the row fraction f.
void MixRows(const uint8_t* top, const uint8_t* bottom, int f, uint8_t* out, size_t bytes) {
  size_t i = Wide().rows ? Wide().rows(top, bottom, f, out, bytes) : 0;
#if CORVANE_SCALER_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = _mm_set1_epi16(static_cast<int16_t>(256 - f));
  const __m128i lower = _mm_set1_epi16(static_cast<int16_t>(f));
  auto mix = [&](__m128i t, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, upper), _mm_mullo_epi16(b, lower)), 8);
  };
  for (; i + 16 <= bytes; i += 16) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    const __m128i lo = mix(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(Mix(top[i], bottom[i], f));
}

// A horizontally scaled source row, kept while consecutive output rows read it again.
struct ScaledRow {
  int32_t source = -1;
  std::vector<uint8_t> pixels;
};

// The cache slot holding source row `source`, filling a slot other than `keep` when none does.
int ScaledSourceRow(const BilinearJob& b, int32_t source, int keep, ScaledRow (&cache)[2]) {
  for (int slot = 0; slot < 2; ++slot) {
    if (cache[slot].source == source) return slot;
  }
  const int slot = keep == 0 ? 1 : 0;
  cache[slot].source = source;
  MixColumns(b.from->Row(source), b, cache[slot].pixels.data());
  return slot;
}

// Output rows chunk by chunk until none is left; the job's own rows are not used.
void BilinearRows(const runtime::RenderJob&, BilinearJob& b) {
  const size_t bytes = b.to->stride();
  const int32_t height = b.to->height();
  ScaledRow cache[2];
  for (ScaledRow& row : cache) row.pixels.resize(bytes);
  ForEachChunk(b.next_chunk, height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      const Tap& row = b.rows[y];
      const int bottom = ScaledSourceRow(b, row.second, -1, cache);
      const int top = ScaledSourceRow(b, row.first, bottom, cache);
      MixRows(cache[top].pixels.data(), cache[bottom].pixels.data(), row.fraction, b.to->Row(y),
              bytes);
    }
  });
}

void BilinearJobRows(const runtime::RenderJob& job, int) {
  BilinearRows(job, *static_cast<BilinearJob*>(job.params));
}

void Run(int32_t kind, runtime::JobHandler handler, int32_t rows, void* params,
         runtime::RenderWorkers* workers) {
  if (workers) {
    runtime::SetJobHandler(kind, handler);
    workers->RunRows(kind, 0, rows, params);
    return;
  }
  runtime::RenderJob job;
  job.kind = kind;
  job.first_row = 0;
  job.end_row = rows;
  job.params = params;
  handler(job, 0);
}

bool Empty(const image::PixelBuffer& b) {
  return b.width() <= 0 || b.height() <= 0 || !b.data();
}

}  // namespace

uint8_t SharpenedFraction(int f) {
  const double sharpened = (f - 128) * 1.25 + 128;
  return static_cast<uint8_t>(std::clamp(sharpened, 0.0, 255.0));
}

void ScaleNearest(const image::PixelBuffer& from, image::PixelBuffer& to,
                  runtime::RenderWorkers* workers) {
  if (Empty(from) || Empty(to)) return;
  NearestJob job;
  job.from = &from;
  job.to = &to;
  job.columns = NearestSteps(from.width(), to.width());
  job.rows = NearestSteps(from.height(), to.height());
  Run(runtime::kJobScaleNearest, NearestRows, to.height(), &job, workers);
}

void ScaleBilinear(const image::PixelBuffer& from, image::PixelBuffer& to, bool sharpen,
                   runtime::RenderWorkers* workers) {
  if (Empty(from) || Empty(to)) return;
  BilinearJob job;
  job.from = &from;
  job.to = &to;
  job.columns = BilinearTaps(from.width(), to.width(), sharpen);
  for (const Tap& t : job.columns) {
    job.column_weights.push_back(uint32_t(t.fraction) << 16 | (256u - t.fraction));
    job.column_fractions.insert(job.column_fractions.end(), 4, t.fraction);
  }
  job.rows = BilinearTaps(from.height(), to.height(), sharpen);
  Run(runtime::kJobScaleBilinear, BilinearJobRows, to.height(), &job, workers);
}

}  // namespace corvane::present
