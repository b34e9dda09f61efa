// MurmurHash2, 32-bit: hashes object-tree names, label names, pack entry names and pack checksums.
#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane {

// The reference algorithm: multiplier 0x5bd1e995, shift 24, little-endian 4-byte blocks,
// the reference tail handling and the final mix. With seed 0 the start value is the length.
uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed = 0);

}  // namespace corvane
