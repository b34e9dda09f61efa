// A layer's coverage map: per row of its pixels, the span outside of which every pixel is clear
// (alpha 0) and the span outside of which every pixel is one value (the row's margin). Pictures
// drawn over others are mostly clear around what they show (a character, a line of text), in one
// value (loaded pictures' clear pixels are transparent grey, allocated layers' are zero), so the
// spans let the compositor leave those parts unread: a clear pixel changes nothing in some forms
// and modes (ClearDoesNothing), and a margin is drawn from a short buffer of its value instead
// of from memory. It costs 20 bytes per row.
//
// The compositor keeps the map from frame to frame. A map describes the pixels as they were when
// it was built: whatever writes a layer's pixels drops it (Layer::adjustedPixels.reset(), the
// mark that also drops the tone copy), and the compositor builds a new one only for a layer whose
// pixels stayed unchanged from one frame to a later one, so a layer redrawn every frame never
// pays for one. Until then the layer is drawn as without a map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pixel_buffer.h"

namespace corvane::layer {

// Columns of one row of a layer; each span is [lo, hi), empty when lo >= hi.
struct CoverRow {
  int32_t shown_lo = 0, shown_hi = 0;  // every pixel outside has alpha 0
  int32_t set_lo = 0, set_hi = 0;      // every pixel outside is `margin`
  uint32_t margin = 0;                 // 0xAARRGGBB
};

struct CoverMap {
  enum class State : uint8_t { kNone, kWaiting, kBuilt };
  State state = State::kNone;
  int64_t frame = 0;                // the frame the pixels were first seen unchanged in
  const uint8_t* pixels = nullptr;  // the buffer described, and its size, as built
  int32_t width = 0, height = 0;
  std::vector<CoverRow> rows;

  // Whether the map describes the first width x height pixels of `buffer`.
  bool Describes(const image::PixelBuffer& buffer, int32_t w, int32_t h) const {
    return state == State::kBuilt && pixels == buffer.data() && width == w && height == h;
  }
  void Drop() { state = State::kNone; }
};

// Builds `map` over the first width x height pixels of `buffer` (no larger than it). False, and
// the map dropped, when its memory cannot be had.
bool BuildCoverMap(const image::PixelBuffer& buffer, int32_t width, int32_t height, CoverMap* map);

}  // namespace corvane::layer
