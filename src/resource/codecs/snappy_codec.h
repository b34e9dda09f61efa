// Snappy's block format for whole buffers, with the calling shape the save and image formats use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::resource {

// The largest compressed size of length input bytes.
size_t SnappyMaxCompressedLength(size_t length);

// Compresses src into dst; *dst_length holds the capacity in (at least
// SnappyMaxCompressedLength) and the compressed length out. Non-zero when dst is too small.
int SnappyCompress(const uint8_t* src, size_t length, uint8_t* dst, size_t* dst_length);

// The uncompressed length recorded in a compressed block; non-zero when it cannot be parsed.
int SnappyUncompressedLength(const uint8_t* src, size_t length, size_t* result);

// Uncompresses src into dst; *dst_length is the capacity in and the produced length out.
// 0 on success, non-zero for damaged input or a dst that is too small.
int SnappyUncompress(const uint8_t* src, size_t length, uint8_t* dst, size_t* dst_length);

}  // namespace corvane::resource
