#include "layer/compose_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "layer/dirty_rect.h"

namespace corvane::layer {
namespace {

// A frame keeps its first ops' result only where drawing them reads at least one and a half times
// the area's pixels (in halves of the area): starting from the kept pixels reads the area once,
// and keeping them writes it once more in the frame that keeps them.
constexpr uint64_t kWorthReadingHalves = 3;
// A frame that starts from kept pixels keeps more ops when they read at least the area.
constexpr uint64_t kWorthAddingHalves = 2;

// The area as half-open columns and rows.
struct Span {
  int32_t x0, x1, y0, y1;
};

Span SpanOf(const LayerRect& area) {
  return {static_cast<int32_t>(area.minX), static_cast<int32_t>(area.maxX + 1),
          static_cast<int32_t>(area.minY), static_cast<int32_t>(area.maxY + 1)};
}

bool Meets(const DrawOp& op, const Span& area) {
  return std::max(op.x, area.x0) < std::min(op.x + op.width, area.x1) &&
         std::max(op.first_row, area.y0) < std::min(op.end_row, area.y1);
}

// The address of the byte `dy` rows and `dx` pixels past `p`, as a number: `p` may point into a
// buffer freed since (it is only compared).
uintptr_t Moved(const uint8_t* p, size_t stride, int32_t dy, int32_t dx) {
  return reinterpret_cast<uintptr_t>(p) + stride * static_cast<size_t>(dy) +
         4 * static_cast<size_t>(dx);
}

// Whether `now` draws over `area` what `was` drew there: over `was`'s rectangle clipped to the
// area, the same kernel with the same opacity and rule weights, reading the same bytes of the
// same pixels. Kernels work pixel by pixel, so the two then leave equal pixels in the area.
bool SameOp(const DrawOp& was, const RuleMaps& was_maps, const DrawOp& now,
            const RuleMaps& now_maps, const Span& area) {
  const int32_t x0 = std::max(was.x, area.x0), x1 = std::min(was.x + was.width, area.x1);
  const int32_t y0 = std::max(was.first_row, area.y0), y1 = std::min(was.end_row, area.y1);
  if (now.x != x0 || now.x + now.width != x1 || now.first_row != y0 || now.end_row != y1) {
    return false;
  }
  if (now.kernel != was.kernel) return false;
  if (!now.kernel) return true;  // both clear
  if (now.params.opacity != was.params.opacity || (now.map < 0) != (was.map < 0)) return false;
  if (now.map >= 0 &&
      now_maps[static_cast<size_t>(now.map)] != was_maps[static_cast<size_t>(was.map)]) {
    return false;
  }
  if (now.src_generation != was.src_generation || now.src_tone != was.src_tone ||
      now.src_saturation != was.src_saturation || now.src_stride != was.src_stride ||
      reinterpret_cast<uintptr_t>(now.src) !=
          Moved(was.src, was.src_stride, y0 - was.first_row, x0 - was.x)) {
    return false;
  }
  if ((now.rule == nullptr) != (was.rule == nullptr)) return false;
  return !now.rule ||
         (now.rule_generation == was.rule_generation && now.rule_stride == was.rule_stride &&
          reinterpret_cast<uintptr_t>(now.rule) ==
              Moved(was.rule, was.rule_stride, y0 - was.first_row, x0 - was.x));
}

// How many of `plan`'s ops, from the first, draw over `area` what `was` drew over `was_area`
// (which must hold the area), passing over ops of `was` that lie outside it; `*was_used` gets how
// many of `was` they account for.
int32_t RepeatedOps(const std::vector<DrawOp>& was, const RuleMaps& was_maps,
                    const LayerRect& was_area, const DrawPlan& plan, const LayerRect& area,
                    size_t* was_used) {
  *was_used = 0;
  if (!Contains(was_area, area)) return 0;
  const Span span = SpanOf(area);
  size_t j = 0;
  int32_t i = 0;
  for (; static_cast<size_t>(i) < plan.ops.size(); ++i, ++j) {
    while (j < was.size() && !Meets(was[j], span)) ++j;
    if (j == was.size() ||
        !SameOp(was[j], was_maps, plan.ops[static_cast<size_t>(i)], plan.maps, span)) {
      break;
    }
  }
  while (j < was.size() && !Meets(was[j], span)) ++j;
  *was_used = j;
  return i;
}

// The pixels ops [first, end) read (a rule op reads two pictures).
uint64_t PixelsRead(const DrawPlan& plan, int32_t first, int32_t end) {
  uint64_t read = 0;
  for (int32_t i = first; i < end; ++i) {
    const DrawOp& op = plan.ops[static_cast<size_t>(i)];
    if (!op.kernel) continue;
    const uint64_t pixels =
        static_cast<uint64_t>(op.width) * static_cast<uint64_t>(op.end_row - op.first_row);
    read += op.rule ? 2 * pixels : pixels;
  }
  return read;
}

// Whether the first op writes every byte of the area whatever was there (the clear, or a copy
// of an opaque picture over all of it), so that what the first ops leave does not depend on the
// target's earlier pixels.
bool FirstOpWritesAll(const DrawPlan& plan, const LayerRect& area) {
  if (plan.ops.empty()) return false;
  const DrawOp& op = plan.ops.front();
  const Span span = SpanOf(area);
  return op.x == span.x0 && op.x + op.width == span.x1 && op.first_row == span.y0 &&
         op.end_row == span.y1 && (!op.kernel || op.cover == OpCover::kWhole);
}

void DropKept(ComposeCache& cache) {
  cache.pixels.Release();
  cache.area = LayerRect{};
  cache.ops.clear();
  cache.maps.clear();
}

// Makes the buffer hold the area; false when there is no memory for it.
bool MakeRoom(ComposeCache& cache, const LayerRect& area) {
  const LayerRect held = cache.pixels.data()
                             ? LayerRect{cache.buffer_x, cache.buffer_y,
                                         cache.buffer_x + int64_t{cache.pixels.width()} - 1,
                                         cache.buffer_y + int64_t{cache.pixels.height()} - 1}
                             : LayerRect{};
  if (Contains(held, area)) return true;
  const Span span = SpanOf(area);
  if (!cache.pixels.Resize(span.x1 - span.x0, span.y1 - span.y0,
                           image::PixelBuffer::Pixels::kUncleared)) {
    DropKept(cache);
    return false;
  }
  cache.buffer_x = span.x0;
  cache.buffer_y = span.y0;
  return true;
}

// How many first ops the frame keeps the result of (-1: none): those that stayed the same over
// the last three frames (`stable` ops repeat the last frame's, which repeated `last_stable` of
// the one before), when they are worth it and more than it starts from. Asking for two repeats
// keeps out an op that changes every other frame, which would make the kept pixels useless for
// the next frame and cost a copy in every frame.
int32_t OpsToKeep(const DrawPlan& plan, const LayerRect& area, int32_t start, int32_t stable,
                  int32_t last_stable) {
  const int32_t keep = std::min(stable, last_stable);

  if (keep <= start || !FirstOpWritesAll(plan, area)) return -1;
  const Span span = SpanOf(area);
  const uint64_t area_pixels =
      static_cast<uint64_t>(span.x1 - span.x0) * static_cast<uint64_t>(span.y1 - span.y0);
  const uint64_t worth = start == 0 ? kWorthReadingHalves : kWorthAddingHalves;
  return 2 * PixelsRead(plan, start, keep) >= worth * area_pixels ? keep : -1;
}

}  // namespace

void PlanKeptPixels(Layer& target, DrawPlan& plan, const LayerRect& area, bool reads_target,
                    bool use) {
  if (!use) return;
  if (!target.composeCache) target.composeCache.reset(new (std::nothrow) ComposeCache);
  if (!target.composeCache) return;
  ComposeCache& cache = *target.composeCache;
  const image::PixelBuffer& frame = *plan.target;
  if (cache.target_width != frame.width() || cache.target_height != frame.height()) {
    DropKept(cache);
    cache.last_ops.clear();
    cache.last_area = LayerRect{};
    cache.target_width = frame.width();
    cache.target_height = frame.height();
  }
  int32_t start = 0, keep = -1, stable = 0;
  if (!reads_target) {
    size_t used = 0;
    start = RepeatedOps(cache.ops, cache.maps, cache.area, plan, area, &used);
    if (cache.ops.empty() || used != cache.ops.size()) start = 0;
    stable = RepeatedOps(cache.last_ops, cache.last_maps, cache.last_area, plan, area, &used);
    keep = OpsToKeep(plan, area, start, stable, cache.last_stable);
    if (keep >= 0 && !MakeRoom(cache, area)) keep = -1;
  }
  cache.last_stable = stable;
  cache.last_ops.assign(plan.ops.begin(), plan.ops.end());
  cache.last_maps = plan.maps;
  cache.last_area = area;
  cache.last_started = start;
  if (start == 0 && keep < 0) {
    if (++cache.frames_unused >= kKeptFramesUnused) DropKept(cache);
    return;
  }
  cache.frames_unused = 0;
  plan.kept = &cache.pixels;
  plan.kept_x = cache.buffer_x;
  plan.kept_y = cache.buffer_y;
  if (keep >= 0) {
    cache.ops.assign(plan.ops.begin(), plan.ops.begin() + keep);
    cache.maps = plan.maps;
    cache.area = area;
    plan.keep_after = keep - start;
  }
  if (start > 0) {
    plan.start_from_kept = true;
    plan.ops.erase(plan.ops.begin(), plan.ops.begin() + start);
  }
}

}  // namespace corvane::layer
