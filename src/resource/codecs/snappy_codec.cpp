/*
 * Thin wrappers over Snappy's C interface. Each one casts the byte pointers to char and passes
 * Snappy's status code through unchanged as an int; SNAPPY_OK is 0.
 */
#include "resource/codecs/snappy_codec.h"

#include <snappy-c.h>

namespace corvane::resource {

size_t SnappyMaxCompressedLength(size_t length) {
  return snappy_max_compressed_length(length);
}

// On entry *dst_length must hold the capacity of dst, and Snappy overwrites it with the compressed
// length.
int SnappyCompress(const uint8_t* src, size_t length, uint8_t* dst, size_t* dst_length) {
  return snappy_compress(reinterpret_cast<const char*>(src), length, reinterpret_cast<char*>(dst),
                         dst_length);
}

int SnappyUncompressedLength(const uint8_t* src, size_t length, size_t* result) {
  return snappy_uncompressed_length(reinterpret_cast<const char*>(src), length, result);
}

// The capacity is normally the length from SnappyUncompressedLength.
int SnappyUncompress(const uint8_t* src, size_t length, uint8_t* dst, size_t* dst_length) {
  return snappy_uncompress(reinterpret_cast<const char*>(src), length, reinterpret_cast<char*>(dst),
                           dst_length);
}

}  // namespace corvane::resource
