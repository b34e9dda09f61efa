#include "layer/dirty_rect.h"

#include <algorithm>
#include <limits>

#include "layer/layer_tree.h"

namespace corvane::layer {
namespace {

// Positions are script values and may be anything; a shift saturates instead of overflowing.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

LayerRect Shift(const LayerRect& r, int64_t dx, int64_t dy) {
  return {SaturatingAdd(r.minX, dx), SaturatingAdd(r.minY, dy), SaturatingAdd(r.maxX, dx),
          SaturatingAdd(r.maxY, dy)};
}

void AddUpdate(Layer& set, const LayerRect& rect) {
  if (!set.hasUpdate) {
    set.drawRect = rect;
    set.hasUpdate = 1;
  } else {
    set.drawRect = Union(set.drawRect, rect);
  }
}

}  // namespace

LayerRect Union(const LayerRect& a, const LayerRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
          std::max(a.maxY, b.maxY)};
}

LayerRect Intersect(const LayerRect& a, const LayerRect& b) {
  LayerRect r{std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX),
              std::min(a.maxY, b.maxY)};
  return r.empty() ? LayerRect{} : r;
}

bool Contains(const LayerRect& outer, const LayerRect& inner) {
  return !outer.empty() && !inner.empty() && outer.minX <= inner.minX && outer.minY <= inner.minY &&
         outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;
}

void MarkDirty(const ObjectNode* node, LayerRect rect) {
  for (const ObjectNode* child = node; child && child->parent; child = child->parent) {
    const Layer* moved = LayerOf(child);
    Layer* set = LayerOf(child->parent);
    if (!moved || !set) return;
    rect = Shift(rect, moved->x, moved->y);
    // A set of size 0 x 0 only groups its children and clips nothing when it is drawn, so a mark
    // passes through it unclipped (clipping to its empty area would lose every mark below it).
    if (!IsPureGroup(*set)) rect = Intersect(rect, WholeArea(set->width, set->height));
    if (rect.empty()) return;
    AddUpdate(*set, rect);
  }
}

void MarkLayerDirty(const ObjectNode* node) {
  Layer* layer = LayerOf(node);
  if (!layer) return;
  if (node->is_group && IsPureGroup(*layer)) {
    // A pure group has no area of its own: what it shows is what its children cover.
    for (const ObjectNode* child = node->first_child; child; child = child->next_sibling) {
      MarkLayerDirty(child);
    }
    return;
  }
  const LayerRect whole = WholeArea(layer->width, layer->height);
  if (whole.empty()) return;
  if (node->is_group) AddUpdate(*layer, whole);
  MarkDirty(node, whole);
}

}  // namespace corvane::layer
