/*
 * Computes 32-bit MurmurHash2: each little-endian 4-byte block is mixed by a multiply, a shift-xor
 * and a multiply, then folded into h; the 1 to 3 tail bytes are xored in, and a final
 * shift-multiply-shift spreads the bits.
 */
#include "base/murmur_hash.h"

namespace corvane {

uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed) {
  constexpr uint32_t kM = 0x5bd1e995;
  constexpr int kR = 24;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  while (length >= 4) {
    uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    k *= kM;
    k ^= k >> kR;
    k *= kM;
    h *= kM;
    h ^= k;
    p += 4;
    length -= 4;
  }
  // The cases fall through: a 3-byte tail xors in bytes 2, 1 and 0 and then multiplies once, while
  // an empty tail skips the multiply.
  switch (length) {
    case 3:
      h ^= uint32_t(p[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= uint32_t(p[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= p[0];
      h *= kM;
  }
  h ^= h >> 13;
  h *= kM;
  h ^= h >> 15;
  return h;
}

}  // namespace corvane
