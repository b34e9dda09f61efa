// The part of the cover scan that looks at pixels: for each block an op shows in, its lines asked
// for a few rows on and, for an op that may hide others, which of its 16 pixels replace what lies
// below. It is compiled for each instruction set the kernels are (cover_scan_blocks_*.cpp) and
// the same set is used, so a block is looked at 16 pixels in one or two loads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "layer/blend_kernels.h"
#include "layer/draw_plan.h"

namespace corvane::layer {

constexpr int kCoverBlockShift = 4;  // blocks of 16 target columns
constexpr int32_t kCoverBlockPixels = 1 << kCoverBlockShift;

// One op's row of blocks, as the scan hands it over.
struct BlockScan {
  const uint64_t* visible = nullptr;  // one bit per block the op is not hidden in
  size_t lo_block = 0, hi_block = 0;  // the op's blocks in this row, from the area's first
  int32_t first_block = 0;            // the target column of the area's first block, / 16
  int32_t x = 0, end_x = 0;           // the op's target columns
  // Where the source (and rule) pixel of target column 0 would be in this row, as integers:
  // only the op's own columns are turned into pointers.
  uintptr_t src0 = 0, rule0 = 0;
  bool has_rule = false;
  // Whether to ask for the blocks' lines kRowsAhead rows on (the distance in bytes).
  bool ahead = false;
  uintptr_t src_ahead = 0, rule_ahead = 0;
  bool scan = false;  // whether the op's pixels are looked at (DrawOp::scan)
  OpCover cover = OpCover::kNone;
  const int32_t* map = nullptr;  // the rule weights, for kRuleColour
  // Per block of the row: pixels replaced in colour, and replaced whole, by the ops above and
  // this one.
  uint16_t* colour = nullptr;
  uint16_t* whole = nullptr;
};

// What one instruction set offers the scan.
struct CoverLanes {
  void (*scan_blocks)(const BlockScan& row);
  // Bit i set where pixel i of the 16 at `pixels` has alpha 255.
  uint16_t (*solid_block)(const uint8_t* pixels);
  // Bit i set where the weight of rule pixel i of the 16 at `rule` (its blue byte) is 256 or more.
  uint16_t (*full_weight_block)(const uint8_t* rule, const int32_t* map);
};

// The lanes of an instruction set, or nullptr where the kernels of that set are not offered
// (KernelsFor).
const CoverLanes* CoverLanesFor(BlendIsa isa);

#if defined(__x86_64__)
const CoverLanes& Sse2CoverLanes();
const CoverLanes& Avx2CoverLanes();
const CoverLanes& Avx512CoverLanes();
#endif
const CoverLanes& PlainCoverLanes();

}  // namespace corvane::layer
