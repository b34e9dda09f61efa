/*
 * Whole-buffer zlib wrappers. ZlibInflate and ZlibDeflate convert the uint32 lengths to and from
 * zlib's uLongf around uncompress and compress2. ZlibDeflater keeps one z_stream in a
 * heap-allocated State and resets it before each buffer, so consecutive calls are independent
 * streams that reuse the same allocation.
 */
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

// The zlib types stay in this file. init_result records whether deflateInit succeeded, because
// Deflate and the destructor may only use the stream if it did.
struct ZlibDeflater::State {
  z_stream stream{};
  int init_result = Z_OK;
};

ZlibDeflater::ZlibDeflater(int level) : state_(new State) {
  state_->init_result = deflateInit(&state_->stream, level);
}

ZlibDeflater::~ZlibDeflater() {
  if (state_->init_result == Z_OK) deflateEnd(&state_->stream);
  delete state_;
}

int ZlibDeflater::Deflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src,
                          uint32_t src_length) {
  // A failed init makes every call return the init error.
  if (state_->init_result != Z_OK) return state_->init_result;
  z_stream& z = state_->stream;
  // Without the reset, the second buffer would continue the first buffer's stream after its end.
  deflateReset(&z);
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = src_length;
  z.next_out = dst;
  z.avail_out = *dst_length;
  int rc = deflate(&z, Z_FINISH);
  *dst_length = static_cast<uint32_t>(z.total_out);
  if (rc == Z_STREAM_END) return Z_OK;
  // A single Z_FINISH that ends with Z_OK or Z_BUF_ERROR means the output space ran out, which is
  // reported as Z_BUF_ERROR, the same as compress2.
  return rc == Z_OK || rc == Z_BUF_ERROR ? Z_BUF_ERROR : rc;
}

}  // namespace corvane::resource
