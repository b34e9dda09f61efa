#include "layer/layer.h"

#include <new>

#include "base/dbcs.h"

namespace corvane::layer {

Layer::Layer() : pixels(&basePixels) {
  drawRect = WholeArea(width, height);
}

Layer* NewLayer() {
  return new (std::nothrow) Layer();
}

std::string LimitLayerName(std::string_view name) {
  size_t end = 0;
  while (end < name.size()) {
    const size_t next = end + CharLengthAt(name, end);
    if (next > kMaxLayerNameBytes) break;
    end = next;
  }
  return std::string(name.substr(0, end));
}

}  // namespace corvane::layer
