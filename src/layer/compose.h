// Frame composition: each game window's display target (a layer set) receives the pixels of
// every layer below it, drawn in tree order with their blend modes, opacity, colour adjustments
// and rule transitions.
//
// Only the target's pending area (drawRect, while hasUpdate is set) is composed, and it is added
// to the target's dirtyRect for presentation. Nested layer sets are drawn straight into the
// target (their own buffers are not used), clipped to their rectangle when they have a size. A
// topmost opaque layer that covers the whole area hides everything below it: those layers are not
// drawn and the area is not cleared first.
//
// The layers to draw are collected first (with their clipped rectangles, kernels and rule weight
// maps); then the render workers split the target's rows, and each applies every layer in order
// to one cache-sized band of its rows before going on to the next band. Where a higher layer's
// solid pixels replace what lies below, the hidden work is skipped (cover_scan.h). A target keeps
// the composed result of the first ops that stayed the same over its last frames, and a frame
// whose first ops are still those starts from it (compose_cache.h).
#pragma once
#include <cstdint>

#include "layer/blend_kernels.h"
#include "runtime/object_tree.h"
#include "runtime/render_workers.h"

namespace corvane::layer {

// Composes the layer set `target` into its own buffer if anything under it was marked. `frame` is
// the frame-step counter (colour-adjusted images are rebuilt at most once per frame). Rows go to
// `workers`, or are drawn on this thread when it is null. False after an error was reported
// (a rule layer of another size, or no memory for a colour-adjusted image).
bool ComposeTarget(ObjectNode* target, int64_t frame, runtime::RenderWorkers* workers,
                   const KernelSet& kernels = ActiveKernels());

// Composes the whole layer set `set` from its children into its own buffer (when it is resized and
// before an image operation reads it), whether anything was marked or not. Nested sets with a size
// are first composed into their own buffers in the same way and then drawn like layers of opaque
// pixels (their opacity, blend mode and colour adjustments apply); sets of size 0 x 0 only group,
// and their children are drawn in place. Every set composed so is marked as without alpha. False
// after an error was reported.
bool RecomposeLayerSet(ObjectNode* set, int64_t frame, runtime::RenderWorkers* workers,
                       const KernelSet& kernels = ActiveKernels());

// Whether composition skips the work that solid pixels of higher layers hide. By default a band
// of rows is drawn in pieces only where its first row shows that much is hidden; tests ask for
// every band (or none) to compare. The frame is the same in every mode.
enum class HiddenPixelSkipping { kOff, kWhereWorthwhile, kEveryBand };
void SetHiddenPixelSkipping(HiddenPixelSkipping mode);

// Whether composition keeps a coverage map per layer (cover_map.h) and uses it to leave the
// clear parts and the margins of rows unread (on by default; off for tests and measurements). The
// frame is the same either way.
void SetCoverMaps(bool use);

// Whether a display target keeps the composed result of the first ops of its frame that stayed
// the same as in the frame before (compose_cache.h), and starts later frames whose first ops are
// still the same from it (on by default; off for tests and measurements). The frame is the same
// either way.
void SetComposeCache(bool use);

// Composes window `window`'s display target when it has one and it is visible, with the engine's
// render workers.
bool ComposeWindow(int window, int64_t frame);

}  // namespace corvane::layer
