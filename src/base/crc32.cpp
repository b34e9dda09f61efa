/*
 * Computes CRC-32 with zlib's crc32, continuing from the given value.
 */
#include "base/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace corvane {

uint32_t Crc32(const void* data, size_t length, uint32_t crc) {
  const auto* p = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (length > 0) {  // zlib takes 32-bit lengths
    // Feeds at most 2^30 bytes per call, so a 3 GiB buffer takes three calls, each continuing the
    // last result.
    uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    value = crc32(value, p, chunk);
    p += chunk;
    length -= chunk;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace corvane
