// Drawing one op over part of a target row, with what the source's coverage map tells.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "layer/blend_modes.h"
#include "layer/draw_plan.h"

namespace corvane::layer {
namespace {

// A row's margin is drawn from this many pixels of its value at a time (and the pixel past the
// end that row routines may read), filled per thread when the value changes.
constexpr int32_t kFillPixels = 256;
struct Fill {
  alignas(64) uint32_t pixels[kFillPixels + 16] = {};
  uint32_t value = 0;
};
thread_local Fill t_fill;

// A margin shorter than this is read like the rest: a kernel call costs more than reading it,
// and memory serves short gaps in a stream barely faster than no gap (docs/compositing.md).
constexpr int32_t kShortestMargin = 256;

template <size_t... I>
constexpr std::array<bool, kBlendModeCount> NeverDarkensTable(std::index_sequence<I...>) {
  return {blend::NeverDarkens<blend::Mode<I>>...};
}
constexpr std::array<bool, kBlendModeCount> kNeverDarkens =
    NeverDarkensTable(std::make_index_sequence<kBlendModeCount>{});

void DrawFromMargin(const DrawOp& op, uint8_t* target_row, int32_t y, int32_t lo, int32_t hi,
                    uint32_t margin, const BlendParams& params) {
  Fill& fill = t_fill;
  if (fill.value != margin) {
    std::fill(std::begin(fill.pixels), std::end(fill.pixels), margin);
    fill.value = margin;
  }
  const uint8_t* source = reinterpret_cast<const uint8_t*>(fill.pixels);
  while (lo < hi) {
    const int32_t n = std::min(kFillPixels, hi - lo);
    op.kernel(target_row + 4 * static_cast<size_t>(lo), source, op.RuleAt(y, lo), params, n);
    lo += n;
  }
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

}  // namespace

bool ClearDoesNothing(BlendForm form, int mode, int32_t opacity) {
  const bool never_darkens = mode >= 0 && mode < kBlendModeCount && kNeverDarkens[mode];
  if (form == BlendForm::kAlpha) return opacity < 256 || never_darkens;
  if (form == BlendForm::kRuleAlpha) return mode == 0 || never_darkens;
  return false;
}

void DrawOpPiece(const DrawOp& op, uint8_t* target_row, int32_t y, int32_t lo, int32_t hi,
                 const BlendParams& params) {
  if (!op.kernel) {
    std::memset(target_row + 4 * static_cast<size_t>(lo), 0, 4 * static_cast<size_t>(hi - lo));
    return;
  }
  if (op.cover_rows) {
    const CoverRow& row = op.cover_rows[y - op.first_row];
    // Target column tx is layer column tx + cover_offset.
    const int64_t to_target = -op.cover_offset;
    if (op.clear_does_nothing) {
      // Outside the shown span there is nothing to draw at all.
      lo = Clamp(row.shown_lo + to_target, lo, hi);
      hi = Clamp(row.shown_hi + to_target, lo, hi);
    } else {
      const int32_t set_lo = Clamp(row.set_lo + to_target, lo, hi);
      const int32_t set_hi = std::max(set_lo, Clamp(row.set_hi + to_target, lo, hi));
      if (set_lo - lo >= kShortestMargin) {
        DrawFromMargin(op, target_row, y, lo, set_lo, row.margin, params);
        lo = set_lo;
      }
      if (hi - set_hi >= kShortestMargin) {
        DrawFromMargin(op, target_row, y, set_hi, hi, row.margin, params);
        hi = std::max(lo, set_hi);
      }
    }
    if (lo >= hi) return;
  }
  op.kernel(target_row + 4 * static_cast<size_t>(lo), op.SrcAt(y, lo), op.RuleAt(y, lo), params,
            hi - lo);
}

}  // namespace corvane::layer
