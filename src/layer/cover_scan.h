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
// its pixels have their colour replaced and which are replaced whole by the ops seen so far;
// when all 16 are, it records the op's index: every op below it (of the kind concerned) is
// hidden in the block. A block hidden for an op is not read for it, so lower layers under solid
// parts are never read at all. Drawing then runs each op's kernel on the runs of blocks not
// hidden for it. Kernels are per pixel, so drawing a row in pieces gives the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "layer/draw_plan.h"

namespace corvane::layer {

// One worker's record of a band's blocks.
class CoverScratch {
 public:
  // Finds what is hidden in rows [first, end) of the plan's area.
  void Scan(const DrawPlan& plan, int32_t first, int32_t end);
  // Draws op `index` over its rows in [first, end) (the band last scanned), skipping the blocks
  // hidden for it.
  void Draw(const DrawPlan& plan, int index, int32_t first, int32_t end) const;

 private:
  struct Block {
    int32_t whole_below = -1;   // ops below this index are hidden here
    int32_t colour_below = -1;  // ops below this index that keep the alpha byte are hidden here
    uint16_t whole = 0;         // the pixels replaced whole by the ops scanned so far
    uint16_t colour = 0;        // the pixels whose colour they replaced
  };

  void ScanOp(const DrawPlan& plan, int index, int32_t y);
  Block* RowBlocks(int32_t y) {
    return blocks_.data() + static_cast<size_t>(y - first_row_) * blocks_per_row_;
  }
  const Block* RowBlocks(int32_t y) const {
    return blocks_.data() + static_cast<size_t>(y - first_row_) * blocks_per_row_;
  }

  std::vector<Block> blocks_;
  std::vector<int32_t> row_hidden_below_;  // per row: the highest index below which anything is
                                           // hidden; an op at or above it draws its whole row
  int32_t first_row_ = 0;
  int32_t first_block_ = 0;  // the target column of the area's first block, / 16
  size_t blocks_per_row_ = 0;
};

// The op's cover kind and whether it keeps the alpha byte, from how it is drawn.
void ClassifyOp(DrawOp& op, BlendForm form, int mode, int32_t opacity);

// Whether culling can skip anything in the plan: some op above another may replace pixels.
bool WorthScanning(const DrawPlan& plan);

}  // namespace corvane::layer
