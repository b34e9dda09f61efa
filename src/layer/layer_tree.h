// The layer tree: one of the engine's named object trees, whose every node carries a `Layer`.
// Its root is the size of the game's design screen and has one child at start, the layer set
// "W0", which window 0 shows. Scripts name layers relative to the current layer path (system
// variable 128, "W0" at start).
//
// The tree lives from start-up (CreateLayerTree) to shutdown (DestroyLayerTree). Every function
// here copes with a tree that does not exist: lookups find nothing and creation fails.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "layer/layer.h"
#include "runtime/object_tree.h"

namespace corvane::layer {

// The name of window 0's display target, made at start.
constexpr std::string_view kMainTargetName = "W0";
constexpr int kWindowCount = 4;

// Makes the root and "W0" (a cleared width x height layer set with order key 1, shown by window
// 0) and sets the current layer path to "W0". Replaces a tree made before. False after an
// allocation failure was reported (no tree then).
bool CreateLayerTree(int32_t width, int32_t height);
// Frees every node and record. No tree afterwards.
void DestroyLayerTree();
ObjectNode* LayerRoot();

// The current layer path that names are normalised against (at most 255 bytes).
std::string& CurrentLayerPath();

// The record of a node (nullptr for none).
inline Layer* LayerOf(const ObjectNode* node) {
  return node ? static_cast<Layer*>(node->record) : nullptr;
}

// A layer name as a command gives it: the name, with "." and the number appended when the
// command gives one, normalised against the current layer path. False after reporting 100242 (a
// space) or 100244 (longer than 260 bytes, naming the command).
bool NormaliseLayerName(std::string_view name, const int64_t* number, std::string_view command,
                        NormalisedPath* out);

// The node a normalised name names: a layer set when the name ended in "/", else a layer.
ObjectNode* FindLayer(const NormalisedPath& name);

// Creates the node and gives it a fresh record, or (share_from not null) a share of that one's
// record. nullptr after reporting 100230 (a group of the path is missing), 100010 (memory, or
// 4096 children already) or 900020 (no name); the tree is then unchanged.
ObjectNode* CreateLayerNode(const NormalisedPath& name, int64_t order_key,
                            ObjectNode* share_from = nullptr);

// Sets the node's order key and moves it among its siblings.
void ReorderLayer(ObjectNode* node, int64_t order_key);

// Deletes a node (a layer set with everything below it, depth first). Each deleted node stops
// being any window's display target and drops its share of its record. The root cannot be
// deleted.
void DeleteLayerNode(ObjectNode* node);

// The layer set window `window` (0..3) shows, or nullptr.
ObjectNode* DisplayTarget(int window);

// Makes window `window` show the layer set `name` (normalised against the current layer path).
// 0 on success. -1 after reporting 101250 (no such layer set, naming `command`), or after the
// message that a 0-sized set cannot be shown: the window then shows nothing and the run stops.
int ShowLayerSet(int window, std::string_view name, std::string_view command);

// Set by every change that can alter a picture; the frame step clears it once it redrew.
bool& RedrawNeeded();

// The layer that receives a copy of every rendered frame (none: nullptr), and the request to
// render and present a frame at once. Kept for the GPU renderer, which reads and clears them.
ObjectNode*& FrameCaptureLayer();
bool& ImmediateRedrawRequested();

// After a frame was presented: every layer set's dirtyRect becomes empty and hasUpdate 0.
void ResetFrameUpdates();

}  // namespace corvane::layer
