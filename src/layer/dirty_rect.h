// Dirty rectangles: which part of each layer set must be composed again. Marking a rectangle of a
// layer walks up to the root; at each layer set the rectangle is moved by the child's position,
// clipped to the set, and added to the set's drawRect (the first mark since the last frame
// replaces it, later ones grow it to the union). A rectangle wholly outside a set goes no
// further.
#pragma once
#include "layer/layer.h"
#include "runtime/object_tree.h"

namespace corvane::layer {

// Adds rect (in the node's own coordinates) to the drawRect of every layer set above the node.
void MarkDirty(const ObjectNode* node, LayerRect rect);

// Marks the node's whole area; a layer set also marks its own drawRect, so that it is composed
// again as a whole.
void MarkLayerDirty(const ObjectNode* node);

// The union of two rectangles (an empty one adds nothing), and the intersection.
LayerRect Union(const LayerRect& a, const LayerRect& b);
LayerRect Intersect(const LayerRect& a, const LayerRect& b);
// Whether `outer` holds every pixel of `inner` (never when either is empty).
bool Contains(const LayerRect& outer, const LayerRect& inner);

}  // namespace corvane::layer
