// Drawing one op over part of a target row, with what the source's coverage map tells.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "layer/blend_modes.h"
#include "layer/draw_plan.h"

namespace corvane::layer {
namespace {

// Zero source pixels, for the stretches a coverage map says are zero bytes (and the pixel past
// the end that row routines may read).
constexpr int32_t kZeroPixels = 256;
alignas(64) const uint8_t kZeros[4 * (kZeroPixels + 16)] = {};

// A stretch of zero pixels shorter than this is read like the rest: a kernel call costs more
// than reading it, and memory serves short gaps in a stream barely faster than no gap
// (docs/compositing.md).
constexpr int32_t kShortestZeroRun = 256;

template <class M>
constexpr bool kModeNeverDarkens = requires {
  requires M::kNeverDarkens;
};

template <size_t... I>
constexpr std::array<bool, kBlendModeCount> NeverDarkensTable(std::index_sequence<I...>) {
  return {kModeNeverDarkens<blend::Mode<I>>...};
}
constexpr std::array<bool, kBlendModeCount> kNeverDarkens =
    NeverDarkensTable(std::make_index_sequence<kBlendModeCount>{});

void DrawFromZeros(const DrawOp& op, uint8_t* target_row, int32_t y, int32_t lo, int32_t hi,
                   const BlendParams& params) {
  while (lo < hi) {
    const int32_t n = std::min(kZeroPixels, hi - lo);
    op.kernel(target_row + 4 * static_cast<size_t>(lo), kZeros, op.RuleAt(y, lo), params, n);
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
      // Zero pixels are clear, so outside the shown span there is nothing to draw at all.
      lo = Clamp(row.shown_lo + to_target, lo, hi);
      hi = Clamp(row.shown_hi + to_target, lo, hi);
    } else {
      const int32_t set_lo = Clamp(row.set_lo + to_target, lo, hi);
      const int32_t set_hi = std::max(set_lo, Clamp(row.set_hi + to_target, lo, hi));
      if (set_lo - lo >= kShortestZeroRun) {
        DrawFromZeros(op, target_row, y, lo, set_lo, params);
        lo = set_lo;
      }
      if (hi - set_hi >= kShortestZeroRun) {
        DrawFromZeros(op, target_row, y, set_hi, hi, params);
        hi = std::max(lo, set_hi);
      }
    }
    if (lo >= hi) return;
  }
  op.kernel(target_row + 4 * static_cast<size_t>(lo), op.SrcAt(y, lo), op.RuleAt(y, lo), params,
            hi - lo);
}

}  // namespace corvane::layer
