#include "layer/cover_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "layer/cover_scan_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::layer {
namespace {

constexpr int kBlockShift = kCoverBlockShift;
constexpr uint16_t kAllPixels = 0xFFFF;

// The lanes the scan looks at pixels with: those of the kernels' instruction set unless a test
// picked others.
std::atomic<const CoverLanes*> g_lanes{nullptr};

const CoverLanes& Lanes() {
  const CoverLanes* lanes = g_lanes.load(std::memory_order_relaxed);
  if (!lanes) {
    lanes = CoverLanesFor(ActiveBlendIsa());
    g_lanes.store(lanes, std::memory_order_relaxed);
  }
  return *lanes;
}

// Blocks that an op reads in one row are mostly the ones it reads a few rows further down, so
// while a row is scanned the same blocks that many rows ahead are asked into the cache: reading
// only the blocks not hidden leaves gaps in each stream, which the processor's own prefetcher
// does not follow. A wrong guess costs one read or one wait, never a pixel.
constexpr int32_t kRowsAhead = 2;

}  // namespace

bool UseCoverScanIsa(BlendIsa isa) {
  const CoverLanes* lanes = CoverLanesFor(isa);
  if (lanes) g_lanes.store(lanes, std::memory_order_relaxed);
  return lanes != nullptr;
}

void ClassifyOp(DrawOp& op, BlendForm form, int mode, int32_t opacity) {
  op.keeps_alpha = form != BlendForm::kOpaque;
  op.cover = OpCover::kNone;
  if (mode != 0) return;
  if (form == BlendForm::kOpaque && opacity == 256) op.cover = OpCover::kWhole;
  if (form == BlendForm::kAlpha && opacity == 256) op.cover = OpCover::kSolidColour;
  // The opacity is folded into the rule weights.
  if (form == BlendForm::kRule) op.cover = OpCover::kRuleColour;
}

bool PrepareCoverScan(DrawPlan& plan) {
  // An op's pixels are looked at only when what it may replace can hide an op below it that
  // meets its rectangle: a replaced colour hides only ops that keep the alpha byte. A plan of
  // many ops is looked at whole rather than compared pair by pair.
  constexpr size_t kComparedOps = 64;
  auto overlap = [](const DrawOp& a, const DrawOp& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.first_row < b.end_row &&
           b.first_row < a.end_row;
  };
  bool worth = false;
  for (size_t i = 1; i < plan.ops.size(); ++i) {
    DrawOp& op = plan.ops[i];
    op.scan = false;
    if (op.cover == OpCover::kNone) continue;
    for (size_t j = 0; j < i && !op.scan; ++j) {
      const DrawOp& below = plan.ops[j];
      const bool hideable = op.cover == OpCover::kWhole || (below.kernel && below.keeps_alpha);
      op.scan = hideable && (plan.ops.size() > kComparedOps || overlap(op, below));
    }
    worth = worth || op.scan;
  }
  if (!plan.ops.empty()) plan.ops[0].scan = false;
  return worth;
}

void CoverScratch::Scan(const DrawPlan& plan, int32_t first, int32_t end) {
  first_row_ = first;
  rows_ = static_cast<size_t>(end - first);
  first_block_ = plan.first_col >> kBlockShift;
  blocks_per_row_ = static_cast<size_t>(((plan.end_col - 1) >> kBlockShift) - first_block_ + 1);
  words_ = (blocks_per_row_ + 63) / 64;
  // Padded: the scan reads whole words of 64 blocks.
  colour_.assign(rows_ * blocks_per_row_ + 64, 0);
  whole_.assign(rows_ * blocks_per_row_ + 64, 0);
  visible_.assign(plan.ops.size() * rows_ * words_, 0);
  whole_row_.assign(plan.ops.size() * rows_, 0);
  op_blocks_ = hidden_blocks_ = 0;
  for (int index = static_cast<int>(plan.ops.size()) - 1; index >= 0; --index) {
    const DrawOp& op = plan.ops[index];
    const int32_t y_end = std::min(end, op.end_row);
    for (int32_t y = std::max(first, op.first_row); y < y_end; ++y) ScanRow(op, index, y);
  }
}

namespace {

// Bits [from, to) of a 64-bit word (0 <= from < to <= 64).
uint64_t Span(size_t from, size_t to) {
  const uint64_t upto = to == 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
  return upto & ~((uint64_t{1} << from) - 1);
}

// One bit per entry of blocks[0, 64): set where the entry is not 0xFFFF (some pixel not replaced).
uint64_t NotReplaced64(const uint16_t* blocks) {
#if defined(__SSE2__)
  const __m128i all = _mm_set1_epi16(-1);
  uint64_t replaced = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + k + 8));
    const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, all), _mm_cmpeq_epi16(b, all));
    replaced |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(packed))) << k;
  }
  return ~replaced;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= uint64_t{blocks[k] != kAllPixels} << k;
  return bits;
#endif
}

}  // namespace

void CoverScratch::ScanRow(const DrawOp& op, int index, int32_t y) {
  const size_t row = static_cast<size_t>(y - first_row_);
  uint16_t* colour = colour_.data() + row * blocks_per_row_;
  uint16_t* whole = whole_.data() + row * blocks_per_row_;
  const int32_t end_x = op.x + op.width;
  const size_t lo_block = static_cast<size_t>((op.x >> kBlockShift) - first_block_);
  const size_t hi_block = static_cast<size_t>(((end_x - 1) >> kBlockShift) - first_block_ + 1);
  // Where the op is hidden: an op that keeps the alpha byte wherever the colour is replaced above
  // it, one that writes it only where the whole pixel is.
  const uint16_t* replaced = op.keeps_alpha ? colour : whole;
  uint64_t* visible = Visible(index, y);
  bool all = true;
  for (size_t word = lo_block / 64; word * 64 < hi_block; ++word) {
    const size_t from = std::max(lo_block, word * 64), to = std::min(hi_block, word * 64 + 64);
    const uint64_t span = Span(from - word * 64, to - word * 64);
    // Reads up to 63 entries past the row, into the next row or the padding; masked off.
    visible[word] = NotReplaced64(replaced + word * 64) & span;
    all = all && visible[word] == span;
  }
  whole_row_[static_cast<size_t>(index) * rows_ + row] = all;
  if (!op.kernel) return;  // a clear reads nothing and costs next to nothing
  op_blocks_ += hi_block - lo_block;
  if (!all) {
    size_t shown = 0;
    for (size_t word = lo_block / 64; word * 64 < hi_block; ++word) {
      shown += static_cast<size_t>(__builtin_popcountll(visible[word]));
    }
    hidden_blocks_ += hi_block - lo_block - shown;
  }

  // A row shown whole is read straight through, which the processor's prefetcher follows.
  BlockScan scan;
  scan.visible = visible;
  scan.lo_block = lo_block;
  scan.hi_block = hi_block;
  scan.first_block = first_block_;
  scan.x = op.x;
  scan.end_x = end_x;
  scan.src0 = reinterpret_cast<uintptr_t>(op.SrcAt(y, op.x)) - 4 * static_cast<uintptr_t>(op.x);
  scan.has_rule = op.rule != nullptr;
  scan.rule0 = scan.has_rule ? reinterpret_cast<uintptr_t>(op.RuleAt(y, op.x)) -
                                   4 * static_cast<uintptr_t>(op.x)
                             : 0;
  scan.ahead = !all && y + kRowsAhead < op.end_row;
  scan.src_ahead = static_cast<uintptr_t>(kRowsAhead) * op.src_stride;
  scan.rule_ahead = static_cast<uintptr_t>(kRowsAhead) * op.rule_stride;
  scan.scan = op.scan;
  scan.cover = op.cover;
  scan.map = op.params.map;
  scan.colour = colour;
  scan.whole = whole;
  Lanes().scan_blocks(scan);
}

void CoverScratch::Draw(const DrawPlan& plan, int index, int32_t first, int32_t end) const {
  const DrawOp& op = plan.ops[index];
  // The scan has asked for the lines this op reads; the kernels need not ask again (and asking
  // ahead of a run would read hidden pixels).
  BlendParams params = op.params;
  params.prefetch = false;
  BlendParams whole_row_params = op.params;
  const int32_t end_x = op.x + op.width;
  const int32_t y_end = std::min(end, op.end_row);
  for (int32_t y = std::max(first, op.first_row); y < y_end; ++y) {
    uint8_t* target_row = plan.target->Row(y);
    auto draw = [&](int32_t lo, int32_t hi) {
      lo = std::max(lo, op.x);
      hi = std::min(hi, end_x);
      DrawOpPiece(op, target_row, y, lo, hi, params);
    };
    if (whole_row_[static_cast<size_t>(index) * rows_ + static_cast<size_t>(y - first_row_)]) {
      DrawOpPiece(op, target_row, y, op.x, end_x, whole_row_params);
      continue;
    }
    // Runs of set bits, each drawn with one kernel call.
    const uint64_t* visible = Visible(index, y);
    auto column = [&](size_t b) { return (static_cast<int32_t>(b) + first_block_) << kBlockShift; };
    size_t b = 0;
    const size_t blocks = words_ * 64;
    while (b < blocks) {
      uint64_t bits = visible[b / 64] >> (b % 64);
      if (!bits) {
        b = (b / 64 + 1) * 64;
        continue;
      }
      b += static_cast<size_t>(__builtin_ctzll(bits));
      size_t run_end = b;
      for (;;) {
        const uint64_t rest = ~visible[run_end / 64] >> (run_end % 64);
        if (rest) {
          run_end += static_cast<size_t>(__builtin_ctzll(rest));
          break;
        }
        run_end = (run_end / 64 + 1) * 64;
        if (run_end >= blocks) break;
      }
      run_end = std::min(run_end, blocks);
      draw(column(b), column(run_end));
      b = run_end;
    }
  }
}

}  // namespace corvane::layer
