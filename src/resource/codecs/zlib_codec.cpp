#include "resource/codecs/zlib_codec.h"

#include <zlib.h>

namespace corvane::resource {

int ZlibInflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src, uint32_t src_length) {
  uLongf length = *dst_length;
  int rc = uncompress(dst, &length, src, src_length);
  *dst_length = static_cast<uint32_t>(length);
  return rc;
}

int ZlibDeflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src, uint32_t src_length,
                int level) {
  uLongf length = *dst_length;
  int rc = compress2(dst, &length, src, src_length, level);
  *dst_length = static_cast<uint32_t>(length);
  return rc;
}

uint32_t ZlibDeflateBound(uint32_t length) {
  return static_cast<uint32_t>(compressBound(length));
}

}  // namespace corvane::resource
