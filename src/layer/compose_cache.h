// Keeping the bottom of a display target's frame. In most frames of a game only the top of the
// stack changes (a character fading in over a background, the message window, a transition of
// the top layer, a sprite moving) while the layers below are what they were. A target keeps the
// composed result of the longest run of its frame's first ops that repeated the previous frame's
// (one buffer of the area's size); a later frame whose first ops draw the same source pixels at
// the same places with the same kernels starts each band as a copy of it and draws only the ops
// above. Which frames draw from it never changes a pixel: ops are compared by what they draw
// (kernel, opacity, rule weights, rectangles, source and rule rows, and the generation of the
// pixels they read, which every writer of a layer's pixels renews).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "image/pixel_buffer.h"
#include "layer/draw_plan.h"
#include "layer/layer.h"

namespace corvane::layer {

using RuleMaps = std::vector<std::array<int32_t, 256>>;

struct ComposeCache {
  // The ops of the last frame composed and its area: what the next frame's first ops are
  // compared with to find the ops that stay.
  std::vector<DrawOp> last_ops;
  RuleMaps last_maps;
  LayerRect last_area;
  // How many of them repeated the first ops of the frame before.
  int32_t last_stable = 0;
  // The kept pixels: `ops` drawn over `area` (nothing kept while it is empty), in a buffer whose
  // pixel (0, 0) is target pixel (buffer_x, buffer_y).
  image::PixelBuffer pixels;
  int32_t buffer_x = 0, buffer_y = 0;
  LayerRect area;
  std::vector<DrawOp> ops;
  RuleMaps maps;
  // The target's size they were made for; another size drops everything.
  int32_t target_width = 0, target_height = 0;
  // How many first ops the last frame took from the kept pixels (0: it drew them all).
  int32_t last_started = 0;
  // Frames composed in a row that neither started from the kept pixels nor kept new ones.
  int32_t frames_unused = 0;
};

// The composed frames in a row without a use for the kept pixels after which their buffer is
// freed.
constexpr int32_t kKeptFramesUnused = 30;

// Before `plan` is drawn over `area` of `target`: decides whether the frame starts from the
// target's kept pixels (the ops they hold are then taken out of the plan) and whether it keeps
// its first ops' result for the frames after it, and records the frame's ops. `reads_target`:
// an op reads the target itself, so nothing is kept or used.
void PlanKeptPixels(Layer& target, DrawPlan& plan, const LayerRect& area, bool reads_target,
                    bool use);

}  // namespace corvane::layer
