#include "layer/cover_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::layer {
namespace {

constexpr int kBlockShift = 4;  // blocks of 16 target columns
constexpr int32_t kBlockPixels = 1 << kBlockShift;
constexpr uint16_t kAllPixels = 0xFFFF;

// Bits [lo, hi) of a block's mask (0 <= lo < hi <= 16).
uint16_t Bits(int32_t lo, int32_t hi) {
  return static_cast<uint16_t>(((1u << hi) - 1u) & ~((1u << lo) - 1u));
}

// Which of the n pixels at p have alpha 255, bit 0 for the first.
uint16_t SolidPixels(const uint8_t* p, int32_t n) {
#if defined(__SSE2__)
  if (n == kBlockPixels) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i all = _mm_set1_epi32(-1);
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i solid = _mm_cmpeq_epi32(_mm_or_si128(v, colour), all);
      mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(solid))) << (4 * k);
    }
    return static_cast<uint16_t>(mask);
  }
#endif
  unsigned mask = 0;
  for (int32_t i = 0; i < n; ++i) mask |= unsigned{p[4 * i + 3] == 255} << i;
  return static_cast<uint16_t>(mask);
}

// Which of the n rule pixels at p weigh 256 in the map (their colour becomes the source's).
uint16_t FullWeightPixels(const uint8_t* rule, const int32_t* map, int32_t n) {
  unsigned mask = 0;
  for (int32_t i = 0; i < n; ++i) mask |= unsigned{map[rule[4 * i]] >= 256} << i;
  return static_cast<uint16_t>(mask);
}

// Asks for the cache lines of the n pixels at p: the draw that follows the scan then finds
// them in the cache. Computed as integers: the first line may begin before the buffer, which a
// prefetch (it never faults) does not mind.
void Touch(const uint8_t* p, int32_t n) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1);
  const uintptr_t last =
      (reinterpret_cast<uintptr_t>(p) + 4 * static_cast<uintptr_t>(n) - 1) & ~(kLine - 1);
  for (uintptr_t line = first; line <= last; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 3);
  }
}

}  // namespace

void ClassifyOp(DrawOp& op, BlendForm form, int mode, int32_t opacity) {
  op.keeps_alpha = form != BlendForm::kOpaque;
  op.cover = OpCover::kNone;
  if (mode != 0) return;
  if (form == BlendForm::kOpaque && opacity == 256) op.cover = OpCover::kWhole;
  if (form == BlendForm::kAlpha && opacity == 256) op.cover = OpCover::kSolidColour;
  // The opacity is folded into the rule weights.
  if (form == BlendForm::kRule) op.cover = OpCover::kRuleColour;
}

bool WorthScanning(const DrawPlan& plan) {
  for (size_t i = 1; i < plan.ops.size(); ++i) {
    if (plan.ops[i].cover != OpCover::kNone) return true;
  }
  return false;
}

void CoverScratch::Scan(const DrawPlan& plan, int32_t first, int32_t end) {
  first_row_ = first;
  first_block_ = plan.first_col >> kBlockShift;
  blocks_per_row_ = static_cast<size_t>(((plan.end_col - 1) >> kBlockShift) - first_block_ + 1);
  const size_t rows = static_cast<size_t>(end - first);
  blocks_.assign(rows * blocks_per_row_, Block{});
  row_hidden_below_.assign(rows, -1);
  for (int index = static_cast<int>(plan.ops.size()) - 1; index >= 0; --index) {
    const DrawOp& op = plan.ops[index];
    const int32_t y_end = std::min(end, op.end_row);
    for (int32_t y = std::max(first, op.first_row); y < y_end; ++y) ScanOp(plan, index, y);
  }
}

void CoverScratch::ScanOp(const DrawPlan& plan, int index, int32_t y) {
  const DrawOp& op = plan.ops[index];
  Block* row = RowBlocks(y);
  int32_t& hidden_below = row_hidden_below_[static_cast<size_t>(y - first_row_)];
  const int32_t end_x = op.x + op.width;
  const int32_t last_block = (end_x - 1) >> kBlockShift;
  for (int32_t b = op.x >> kBlockShift; b <= last_block; ++b) {
    Block& block = row[b - first_block_];
    if (block.whole_below >= 0 || (op.keeps_alpha && block.colour_below >= 0)) continue;
    const int32_t base = b << kBlockShift;
    const int32_t lo = std::max(op.x, base), hi = std::min(end_x, base + kBlockPixels);
    const int32_t n = hi - lo;
    uint16_t colour = 0, whole = 0;
    switch (op.cover) {
      case OpCover::kNone:
        if (op.kernel) Touch(op.SrcAt(y, lo), n);
        if (op.rule) Touch(op.RuleAt(y, lo), n);
        break;
      case OpCover::kWhole:
        whole = colour = Bits(lo - base, hi - base);
        Touch(op.SrcAt(y, lo), n);
        break;
      case OpCover::kSolidColour:
        colour = static_cast<uint16_t>(SolidPixels(op.SrcAt(y, lo), n) << (lo - base));
        break;
      case OpCover::kRuleColour:
        colour = static_cast<uint16_t>(FullWeightPixels(op.RuleAt(y, lo), op.params.map, n)
                                       << (lo - base));
        Touch(op.SrcAt(y, lo), n);
        break;
    }
    block.colour |= colour;
    block.whole |= whole;
    if (block.colour == kAllPixels && block.colour_below < 0) {
      block.colour_below = index;
      hidden_below = std::max(hidden_below, index);
    }
    if (block.whole == kAllPixels) {
      block.whole_below = index;
      hidden_below = std::max(hidden_below, index);
    }
  }
}

void CoverScratch::Draw(const DrawPlan& plan, int index, int32_t first, int32_t end) const {
  const DrawOp& op = plan.ops[index];
  // The scan has asked for the lines this op reads; the kernels need not ask again (and asking
  // ahead of a run would read hidden pixels).
  BlendParams params = op.params;
  params.prefetch = false;
  const int32_t end_x = op.x + op.width;
  const int32_t y_end = std::min(end, op.end_row);
  for (int32_t y = std::max(first, op.first_row); y < y_end; ++y) {
    uint8_t* target_row = plan.target->Row(y);
    auto draw = [&](int32_t lo, int32_t hi) {
      uint8_t* dst = target_row + 4 * static_cast<size_t>(lo);
      if (!op.kernel) {
        std::memset(dst, 0, 4 * static_cast<size_t>(hi - lo));
      } else {
        op.kernel(dst, op.SrcAt(y, lo), op.RuleAt(y, lo), params, hi - lo);
      }
    };
    if (index >= row_hidden_below_[static_cast<size_t>(y - first_row_)]) {
      draw(op.x, end_x);
      continue;
    }
    const Block* row = RowBlocks(y);
    const int32_t last_block = (end_x - 1) >> kBlockShift;
    int32_t run = -1;  // where the current run of drawn blocks began, or -1
    for (int32_t b = op.x >> kBlockShift; b <= last_block; ++b) {
      const Block& block = row[b - first_block_];
      const bool hidden =
          index < block.whole_below || (op.keeps_alpha && index < block.colour_below);
      if (!hidden) {
        if (run < 0) run = std::max(op.x, b << kBlockShift);
      } else if (run >= 0) {
        draw(run, b << kBlockShift);
        run = -1;
      }
    }
    if (run >= 0) draw(run, end_x);
  }
}

}  // namespace corvane::layer
