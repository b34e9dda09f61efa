// The drawing a composition plans before it draws: the ops of a frame, in order, each a kernel
// over a rectangle of the target (or a clear), and how they are shared out in bands of rows.
// Used by the compositor (compose.cpp) and the scan that finds what a solid pixel above hides
// (cover_scan.h).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pixel_buffer.h"
#include "layer/blend_kernels.h"
#include "layer/cover_map.h"

namespace corvane::layer {

// What an op's result at a pixel owes to what was there before it.
enum class OpCover : uint8_t {
  kNone,         // depends on the pixel below it (or is not sure to replace it)
  kWhole,        // every byte replaced by the source pixel (mode 0, opaque, opacity 256)
  kSolidColour,  // where the source's alpha is 255 the colour bytes become the source's (mode 0,
                 // alpha form at opacity 256); the alpha byte is kept
  kRuleColour,   // where the rule weight is 256 the colour bytes become the source's (mode 0,
                 // rule form); the alpha byte is kept
};

// One step of a frame's drawing: a kernel over a rectangle of the target, or (without a kernel)
// clearing it.
struct DrawOp {
  RowKernel kernel = nullptr;
  BlendParams params;
  int map = -1;                        // the op's rule weight map in the plan, or -1
  int32_t first_row = 0, end_row = 0;  // target rows
  int32_t x = 0, width = 0;            // target columns
  const uint8_t* src = nullptr;        // the source pixel drawn at (x, first_row)
  size_t src_stride = 0;
  const uint8_t* rule = nullptr;  // the same for the rule layer, or null
  size_t rule_stride = 0;
  OpCover cover = OpCover::kNone;
  // The alpha, rule and rule-alpha forms never write the alpha byte; the opaque form and the
  // clear do.
  bool keeps_alpha = false;
  bool scan = false;  // whether what it replaces may hide an op below it (cover_scan.h)
  // The source layer's coverage map rows (cover_map.h) from first_row on, when it has an
  // up-to-date map, and the layer column of target column 0.
  const CoverRow* cover_rows = nullptr;
  int64_t cover_offset = 0;
  // Whether a clear source pixel (alpha 0, whatever its colour) leaves the destination as it is
  // in this op, so that the clear parts of its rows need not be drawn at all.
  bool clear_does_nothing = false;
  // What the source's and the rule's bytes are: the generation of the layer's pixels (layer.h)
  // and the tone and saturation drawn from them (neutral for the layer's own pixels). Two ops
  // with equal keys and pointers draw equal pixels, whatever frame they belong to.
  uint64_t src_generation = 0;
  int32_t src_tone = 0;
  int32_t src_saturation = 0;
  uint64_t rule_generation = 0;

  const uint8_t* SrcAt(int32_t y, int32_t tx) const {
    return src + static_cast<size_t>(y - first_row) * src_stride + 4 * static_cast<size_t>(tx - x);
  }
  const uint8_t* RuleAt(int32_t y, int32_t tx) const {
    return rule ? rule + static_cast<size_t>(y - first_row) * rule_stride +
                      4 * static_cast<size_t>(tx - x)
                : nullptr;
  }
};

// Draws op `op` over target columns [lo, hi) of row y (inside its rectangle), `target_row` being
// the target's row y. Where the op's coverage map says a long stretch of the source is one value
// it is drawn from a buffer of that value, and where the op's clear pixels do nothing, only the
// shown span is drawn; the bytes are those of drawing the whole piece.
void DrawOpPiece(const DrawOp& op, uint8_t* target_row, int32_t y, int32_t lo, int32_t hi,
                 const BlendParams& params);

// Whether a source pixel of alpha 0, whatever its colour, leaves the destination unchanged in
// this form, mode and opacity: in the alpha form below opacity 256 (its weight is 0), in the
// rule-alpha form of mode 0 (its weight is w x 0), and in the alpha and rule-alpha forms of the
// modes that never give less than the destination (a weight below 256 then moves nothing).
bool ClearDoesNothing(BlendForm form, int mode, int32_t opacity);

class CoverScratch;

// Everything a target's frame draws, in order. The target's rows are drawn in bands small enough
// to stay in the cache, every op applied to a band before the next band, so the frame is read and
// written once rather than once per layer. Each pixel still gets the layers in order, so the
// result is that of drawing layer after layer. The workers take bands one at a time from a shared
// count rather than a fixed share of rows each, so that a worker the system slows down (another
// program on its processor) holds the others up by one band at most; which worker draws a band
// does not change its pixels.
struct DrawPlan {
  image::PixelBuffer* target = nullptr;
  std::vector<DrawOp> ops;
  std::vector<std::array<int32_t, 256>> maps;
  int32_t band_rows = 1;
  int32_t first_row = 0, end_row = 0;  // the rows of the area
  int32_t first_col = 0, end_col = 0;  // and its columns
  std::atomic<int32_t> next_band{0};   // the bands taken so far
  std::atomic<int32_t> next_probe{0};  // the first band whose first row is looked at again
  std::atomic<int32_t> probe_gap{0};   // bands drawn whole after a look that found nothing hidden
  // When set, each band first finds what solid pixels above hide (cover_scan.h) and draws only
  // the rest; one scratch record per worker.
  bool cull = false;
  bool cull_every_band = false;  // even where little is hidden (for tests)
  std::vector<CoverScratch>* scratch = nullptr;
  // A kept composition of the frame's bottom ops (compose_cache.h), whose pixel (0, 0) is target
  // pixel (kept_x, kept_y). With start_from_kept, each band starts as a copy of it (the ops it
  // holds are not in `ops`); with keep_after >= 0, each band is copied into it after that many
  // ops were drawn (and nothing is skipped, so that it holds what those ops alone give).
  image::PixelBuffer* kept = nullptr;
  int32_t kept_x = 0, kept_y = 0;
  bool start_from_kept = false;
  int32_t keep_after = -1;
};

}  // namespace corvane::layer
