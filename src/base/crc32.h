// CRC-32 with zlib's polynomial: checks pack repair blocks and builds the script scrambling key.
#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane {

// Continues a running CRC; start with crc = 0.
uint32_t Crc32(const void* data, size_t length, uint32_t crc = 0);

}  // namespace corvane
