#include "present/scalers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace corvane::present {
namespace {

// --- Nearest neighbour ----------------------------------------------------------------------

struct NearestJob {
  const image::PixelBuffer* from = nullptr;
  image::PixelBuffer* to = nullptr;
  std::vector<int32_t> columns;  // source column of each output column, -1 outside
  std::vector<int32_t> rows;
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

void NearestRows(const runtime::RenderJob& job, int) {
  const NearestJob& n = *static_cast<const NearestJob*>(job.params);
  const int32_t width = n.to->width();
  for (int32_t y = job.first_row; y < job.end_row; ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(n.to->Row(y));
    if (n.rows[y] < 0) {
      std::memset(out, 0, 4 * static_cast<size_t>(width));
      continue;
    }
    const uint8_t* in = n.from->Row(n.rows[y]);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (n.columns[x] >= 0) std::memcpy(&pixel, in + 4 * static_cast<size_t>(n.columns[x]), 4);
      out[x] = pixel;
    }
  }
}

// --- Bilinear -------------------------------------------------------------------------------

// Where an output index of an axis reads: the first neighbour, the second (the same at the far
// end, where the fraction is 0, so that nothing past the source is read) and the fraction.
struct Tap {
  int32_t first = 0;
  int32_t second = 0;
  uint16_t fraction = 0;
};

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
  std::vector<Tap> rows;
};

inline int Mix(int a, int b, int f) {
  return (a * (256 - f) + b * f) >> 8;
}

void BilinearRows(const runtime::RenderJob& job, int) {
  const BilinearJob& b = *static_cast<const BilinearJob*>(job.params);
  const int32_t width = b.to->width();
  for (int32_t y = job.first_row; y < job.end_row; ++y) {
    const Tap& row = b.rows[y];
    const uint8_t* top = b.from->Row(row.first);
    const uint8_t* bottom = b.from->Row(row.second);
    uint8_t* out = b.to->Row(y);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const Tap& column = b.columns[x];
      const size_t left = 4 * static_cast<size_t>(column.first);
      const size_t right = 4 * static_cast<size_t>(column.second);
      for (int c = 0; c < 4; ++c) {
        const int upper = Mix(top[left + c], top[right + c], column.fraction);
        const int lower = Mix(bottom[left + c], bottom[right + c], column.fraction);
        out[c] = static_cast<uint8_t>(Mix(upper, lower, row.fraction));
      }
    }
  }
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
  job.rows = BilinearTaps(from.height(), to.height(), sharpen);
  Run(runtime::kJobScaleBilinear, BilinearRows, to.height(), &job, workers);
}

}  // namespace corvane::present
