#include "layer/cover_map.h"

#include <cstring>
#include <new>

namespace corvane::layer {
namespace {

uint32_t PixelAt(const uint8_t* row, int32_t x) {
  uint32_t word;
  std::memcpy(&word, row + 4 * static_cast<size_t>(x), 4);
  return word;
}

CoverRow RowOf(const uint8_t* row, int32_t width) {
  CoverRow r;
  // The margin is the first pixel's value; from each end, first past the pixels of that value,
  // then past the clear ones.
  const uint32_t margin = PixelAt(row, 0);
  r.margin = margin;
  int32_t lo = 0;
  while (lo < width && PixelAt(row, lo) == margin) ++lo;
  int32_t hi = width;
  while (hi > lo && PixelAt(row, hi - 1) == margin) --hi;
  r.set_lo = lo;
  r.set_hi = hi;
  lo = 0;
  while (lo < width && (PixelAt(row, lo) >> 24) == 0) ++lo;
  if (lo == width) return r;  // all clear: the shown span stays empty
  hi = width;
  while ((PixelAt(row, hi - 1) >> 24) == 0) --hi;
  r.shown_lo = lo;
  r.shown_hi = hi;
  return r;
}

}  // namespace

bool BuildCoverMap(const image::PixelBuffer& buffer, int32_t width, int32_t height, CoverMap* map) {
  map->Drop();
  try {
    map->rows.resize(static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < height; ++y)
    map->rows[static_cast<size_t>(y)] = RowOf(buffer.Row(y), width);
  map->pixels = buffer.data();
  map->width = width;
  map->height = height;
  map->state = CoverMap::State::kBuilt;
  return true;
}

}  // namespace corvane::layer
