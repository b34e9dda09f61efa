/*
 * Creates layer records, hands out pixel generation numbers and cuts layer names to the byte
 * limit.
 */
#include "layer/layer.h"

#include <atomic>
#include <new>

#include "base/dbcs.h"
#include "layer/compose_cache.h"

namespace corvane::layer {

uint64_t NewPixelGeneration() {
  static std::atomic<uint64_t> next{1};
  // The counter starts at 1, so 0 is never handed out; relaxed order is enough because fetch_add
  // alone keeps every number distinct.
  return next.fetch_add(1, std::memory_order_relaxed);
}

Layer::Layer() : pixels(&basePixels) {
  // This runs in the body, after width and height took their defaults of 1, so the area is 0, 0,
  // 0, 0.
  drawRect = WholeArea(width, height);
}

Layer::~Layer() = default;

Layer* NewLayer() {
  return new (std::nothrow) Layer();
}

std::string LimitLayerName(std::string_view name) {
  size_t end = 0;
  while (end < name.size()) {
    const size_t next = end + CharLengthAt(name, end);
    // A character that would end past the limit is left out whole: a two-byte character at bytes
    // 259..260 stops the name at 259 bytes.
    if (next > kMaxLayerNameBytes) break;
    end = next;
  }
  return std::string(name.substr(0, end));
}

}  // namespace corvane::layer
