// What a solid pixel above hides, found per band of rows just before the band is drawn, so that
// hidden work is skipped and hidden source pixels are never read.
//
// Two kinds of op replace what lies below them, whatever it is:
//  - mode 0 in the opaque form at opacity 256 copies every byte of its source;
//  - mode 0 in the alpha form at opacity 256 gives a source pixel of alpha 255 a weight of 256,
//    and d + ((s - d) x 256 >> 8) is s: the colour bytes become the source's, the alpha byte is
//    kept. The rule form of mode 0 does the same where the rule weight is 256.
// Below a pixel whose colour some later op replaces, an op that keeps the alpha byte (the alpha,
// rule and rule-alpha forms) has no effect that lasts. An op that writes the alpha byte (the
// opaque form of any mode, and the clear) must still run there, since the alpha byte it leaves
// stays, unless a later copy replaces the whole pixel. Nothing is cached between frames: the
// sources are read afresh in each band, so pixels changed from anywhere never go stale.
//
// The band's rows are cut into blocks of 16 target columns (aligned to the target, so layers at
// any offset share them). The scan walks the ops from the top down and keeps, per block, which of
// its pixels have their colour replaced and which are replaced whole by the ops seen so far. An
// op is hidden in a block where all 16 pixels are replaced in the way that matters to it; the
// scan records, per op and row, the blocks it is not hidden in, and reads only those of its
// pixels, so lower layers under solid parts are never read at all. Drawing then runs each op's
// kernel once per run of such blocks. Kernels are per pixel, so drawing a row in pieces gives the
// same bytes.
//
// An op's pixels are read by the scan only when what it replaces can hide some op below it that
// meets its rectangle; the other ops are only asked into the cache for the drawing.
#pragma once
#include <cstdint>
#include <vector>

#include "layer/blend_kernels.h"
#include "layer/draw_plan.h"

namespace corvane::layer {

// One worker's record of a band's blocks.
class CoverScratch {
 public:
  // Whether the band last scanned hides enough to be worth drawing in pieces: looking costs a
  // pass over what it looks at, and skipping blocks breaks the reads into short streams that the
  // memory serves more slowly than whole rows, so it pays only where much is hidden (measured:
  // two thirds of the ops' blocks and more).
  bool WorthSkipping() const { return 3 * hidden_blocks_ >= 2 * op_blocks_; }
  // Whether the band last scanned hides no block at all.
  bool HidesNothing() const { return hidden_blocks_ == 0; }

  // Finds what is hidden in rows [first, end) of the plan's area.
  void Scan(const DrawPlan& plan, int32_t first, int32_t end);
  // Draws op `index` over its rows in [first, end) (the band last scanned), skipping the blocks
  // hidden for it.
  void Draw(const DrawPlan& plan, int index, int32_t first, int32_t end) const;

 private:
  void ScanRow(const DrawOp& op, int index, int32_t y);
  uint64_t* Visible(int index, int32_t y) {
    return visible_.data() +
           (static_cast<size_t>(index) * rows_ + static_cast<size_t>(y - first_row_)) * words_;
  }
  const uint64_t* Visible(int index, int32_t y) const {
    return visible_.data() +
           (static_cast<size_t>(index) * rows_ + static_cast<size_t>(y - first_row_)) * words_;
  }

  // Per block of the band (row by row, the area's blocks from its first column): the pixels the
  // ops scanned so far replace whole, and those whose colour they replace.
  std::vector<uint16_t> whole_, colour_;
  // Per op and row, one bit per block: the blocks where the op is not hidden, which are the ones
  // it reads and draws.
  std::vector<uint64_t> visible_;
  std::vector<uint8_t> whole_row_;            // per op and row: visible in every block it covers
  size_t op_blocks_ = 0, hidden_blocks_ = 0;  // of the band last scanned
  int32_t first_row_ = 0;
  size_t rows_ = 0;
  int32_t first_block_ = 0;  // the target column of the area's first block, / 16
  size_t blocks_per_row_ = 0;
  size_t words_ = 0;  // of visible_, per op and row
};

// The op's cover kind and whether it keeps the alpha byte, from how it is drawn.
void ClassifyOp(DrawOp& op, BlendForm form, int mode, int32_t opacity);

// Looks at pixels with the lanes of this instruction set from now on (the kernels' set is used
// until then); false, changing nothing, when the processor lacks it. For tests.
bool UseCoverScanIsa(BlendIsa isa);

// Marks the ops whose pixels the scan looks at (those that may hide some op below them); false
// when there is none, and nothing can be skipped.
bool PrepareCoverScan(DrawPlan& plan);

}  // namespace corvane::layer
