// Deflate and inflate of whole buffers in zlib's stream format (compress2 / uncompress). Return
// values are zlib's codes, which callers test directly.
#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::resource {

constexpr int kZlibOk = 0;
constexpr int kZlibMemoryError = -4;
constexpr int kZlibDataError = -3;
constexpr int kZlibBufferError = -5;

// Inflates src into dst. *dst_length holds the capacity on entry and the produced length on
// return. 0 success; -3 the stream is damaged; -5 dst is too small; other zlib codes otherwise.
int ZlibInflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src, uint32_t src_length);

// Deflates src at level 0..9 into dst; *dst_length is the capacity in and the length out.
// 0 success; -4 out of memory; -5 dst too small; -2 a bad level.
int ZlibDeflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src, uint32_t src_length,
                int level);

// A capacity that always suffices for ZlibDeflate of length bytes.
uint32_t ZlibDeflateBound(uint32_t length);

// Deflates many buffers one after another with one zlib state, which saves setting up (and
// allocating) the compressor for every small file. Same results and codes as ZlibDeflate.
class ZlibDeflater {
 public:
  explicit ZlibDeflater(int level);
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;

  int Deflate(uint8_t* dst, uint32_t* dst_length, const uint8_t* src, uint32_t src_length);

 private:
  struct State;
  State* state_;
};

}  // namespace corvane::resource
