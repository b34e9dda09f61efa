/*
 * Owns the one layer tree and its surrounding state in a file-local struct: the root, the current
 * layer path, each window's display target, the frame-capture layer and the redraw flags. Deleting
 * a node always runs RemoveNode and then FreeUnlinkedNode. FreeUnlinkedNode frees children depth
 * first, clears every window and capture reference to each node and drops its share of the record.
 * Creation makes the record before the node, so a failed creation leaves the tree as it was.
 */
#include "layer/layer_tree.h"

#include <string>

#include "layer/compose_cache.h"
#include "layer/dirty_rect.h"
#include "layer/layer_messages.h"
#include "layer/layer_pixels.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"

namespace corvane::layer {
namespace {

struct LayerTreeState {
  ObjectNode* root = nullptr;
  std::string path{kMainTargetName};
  // Indexed by window number 0..3; nullptr while a window shows nothing.
  ObjectNode* targets[kWindowCount] = {};
  ObjectNode* capture = nullptr;
  bool redraw_needed = false;
  bool immediate_redraw = false;
};

LayerTreeState g_tree;

// Drops one share of a record; the last share frees it with its buffers.
void DropShare(Layer* layer) {
  // A null record is ignored, so nodes that never got one can still be freed.
  if (layer && --layer->shareCount <= 0) delete layer;
}

bool ShownByAnyWindow(const ObjectNode* node) {
  for (ObjectNode* target : g_tree.targets) {
    if (target == node) return true;
  }
  return false;
}

// Everything a node's deletion means outside the tree structure: no window shows it any more.
void ForgetNode(ObjectNode* node) {
  for (ObjectNode*& target : g_tree.targets) {
    if (target == node) target = nullptr;
  }
  if (Layer* layer = LayerOf(node)) layer->isDisplayTarget = 0;
  if (g_tree.capture == node) g_tree.capture = nullptr;
}

// Frees a node that is already out of its parent's lists, children first.
void FreeUnlinkedNode(ObjectNode* node) {
  // Each child is unlinked before the recursion, so first_child moves on and the loop ends once
  // the list is empty.
  while (ObjectNode* child = node->first_child) {
    RemoveNode(child);
    FreeUnlinkedNode(child);
  }
  ForgetNode(node);
  DropShare(LayerOf(node));
  // Cleared before DestroyNode so the freed record cannot be reached through the node.
  node->record = nullptr;
  DestroyNode(node);
}

void ResetWindows() {
  for (ObjectNode*& target : g_tree.targets) target = nullptr;
  g_tree.capture = nullptr;
  g_tree.immediate_redraw = false;
}

}  // namespace

bool CreateLayerTree(int32_t width, int32_t height) {
  // Any earlier tree is freed first, so calling this twice replaces the tree rather than leaking
  // it.
  DestroyLayerTree();
  // Ownership passes to g_tree.root below; until then this function alone must free the node.
  ObjectNode* root = MakeRootNode().release();
  Layer* root_layer = NewLayer();
  if (!root_layer) {
    // The root is not yet in g_tree, so DestroyLayerTree would not find it.
    DestroyNode(root);
    runtime::ReportSystemError(kErrorOutOfMemory);
    return false;
  }
  // The root only gives the screen its size; what is shown lives in its layer sets.
  root_layer->width = root_layer->loadedWidth = width;
  root_layer->height = root_layer->loadedHeight = height;
  root_layer->drawRect = WholeArea(width, height);
  root->record = root_layer;
  g_tree.root = root;
  g_tree.path = std::string(kMainTargetName);

  // W0 is a group with order key 1.
  ObjectNode* main_target = CreateChild(root, kMainTargetName, true, 1);
  if (!main_target) {
    // The root is already in g_tree, so this frees it with everything made so far.
    DestroyLayerTree();
    return false;
  }
  main_target->record = NewLayer();
  // Reported here because AllocateLayerPixels, which reports its own failures, is skipped when
  // there is no record.
  if (!main_target->record) runtime::ReportSystemError(kErrorOutOfMemory);
  if (!main_target->record ||
      !AllocateLayerPixels(*LayerOf(main_target), width, height, kMainTargetName)) {
    DestroyLayerTree();
    return false;
  }
  g_tree.targets[0] = main_target;
  LayerOf(main_target)->isDisplayTarget = 1;
  return true;
}

void DestroyLayerTree() {
  ResetWindows();
  if (g_tree.root) FreeUnlinkedNode(g_tree.root);
  g_tree.root = nullptr;
  g_tree.redraw_needed = false;
  g_tree.path = std::string(kMainTargetName);
}

ObjectNode* LayerRoot() {
  return g_tree.root;
}

std::string& CurrentLayerPath() {
  return g_tree.path;
}

bool NormaliseLayerName(std::string_view name, const int64_t* number, std::string_view command,
                        NormalisedPath* out) {
  std::string full(name);
  // With name "bg" and number 3, "bg.3" is what gets normalised.
  if (number) full += "." + std::to_string(*number);
  if (!NormalisePath(full, g_tree.path, false, out)) return false;
  // The limit applies to the whole normalised path, appended number included.
  if (out->path.size() > kMaxLayerNameBytes) {
    runtime::ReportScriptError(kErrorNameTooLong, true, {command, out->path});
    return false;
  }
  return true;
}

ObjectNode* FindLayer(const NormalisedPath& name) {
  if (!g_tree.root) return nullptr;
  return Resolve(g_tree.root, name.path, name.is_group ? ResolveMode::kGroup : ResolveMode::kLeaf);
}

ObjectNode* CreateLayerNode(const NormalisedPath& name, int64_t order_key, ObjectNode* share_from) {
  if (!g_tree.root) {
    runtime::ReportScriptError(kErrorMissingGroup, true, {name.path});
    return nullptr;
  }
  // The record comes first, so that a failure leaves the tree as it was.
  Layer* shared = LayerOf(share_from);
  Layer* layer = shared ? shared : NewLayer();
  if (!layer) {
    runtime::ReportScriptError(kErrorOutOfMemory);
    return nullptr;
  }
  ObjectNode* node = CreateNode(g_tree.root, name.path, name.is_group, order_key);
  if (!node) {
    // Only a fresh record is freed; a shared one still belongs to its other nodes.
    if (!shared) delete layer;
    return nullptr;
  }
  // The share is counted only once a node really holds it.
  if (shared) ++shared->shareCount;
  node->record = layer;
  return node;
}

void ReorderLayer(ObjectNode* node, int64_t order_key) {
  // A node without a parent, such as the root, keeps its place.
  if (node->parent) ReinsertNode(node->parent, node, order_key);
}

void DeleteLayerNode(ObjectNode* node) {
  // The root and nodes already out of the tree are left alone.
  if (!node || node == g_tree.root || !node->parent) return;
  RemoveNode(node);
  FreeUnlinkedNode(node);
}

ObjectNode* DisplayTarget(int window) {
  return window >= 0 && window < kWindowCount ? g_tree.targets[window] : nullptr;
}

int ShowLayerSet(int window, std::string_view name, std::string_view command) {
  if (window < 0 || window >= kWindowCount) return -1;
  NormalisedPath path;
  if (!NormalisePath(name, g_tree.path, false, &path)) return -1;
  // The name is looked up as a layer set whether or not it ended in "/".
  path.is_group = true;
  ObjectNode* node = FindLayer(path);
  if (!node) {
    runtime::ReportScriptError(kErrorNoSuchLayer, true, {command, path.path});
    return -1;
  }
  ObjectNode* previous = g_tree.targets[window];
  // Cleared first, so that ShownByAnyWindow below looks only at the other windows.
  g_tree.targets[window] = nullptr;
  // Another window may still show the previous set.
  if (previous && !ShownByAnyWindow(previous)) LayerOf(previous)->isDisplayTarget = 0;
  // A set no window shows is not composed: the bottom of its last frame is kept for nothing.
  if (previous && !ShownByAnyWindow(previous)) LayerOf(previous)->composeCache.reset();
  Layer* layer = LayerOf(node);
  // The window's slot is already cleared here, so after this error it shows nothing.
  if (layer->width == 0 || layer->height == 0) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                Sjis(kMessageZeroSizedTarget).c_str());
    runtime::QuitFlag() = true;
    return -1;
  }
  g_tree.targets[window] = node;
  layer->isDisplayTarget = 1;
  MarkLayerDirty(node);
  g_tree.redraw_needed = true;
  return 0;
}

bool& RedrawNeeded() {
  return g_tree.redraw_needed;
}

ObjectNode*& FrameCaptureLayer() {
  return g_tree.capture;
}

bool& ImmediateRedrawRequested() {
  return g_tree.immediate_redraw;
}

namespace {

void ResetUpdatesBelow(ObjectNode* node) {
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    // Only group children are visited; leaf children keep their dirtyRect and hasUpdate.
    if (child->is_group) ResetUpdatesBelow(child);
  }
  if (Layer* layer = LayerOf(node)) {
    // The default LayerRect is the empty rectangle.
    layer->dirtyRect = LayerRect{};
    layer->hasUpdate = 0;
  }
}

}  // namespace

void ResetFrameUpdates() {
  if (g_tree.root) ResetUpdatesBelow(g_tree.root);
}

}  // namespace corvane::layer
