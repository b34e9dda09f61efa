// The zlib and snappy interfaces keep the return codes their callers test.
#include <gtest/gtest.h>

#include <string>

#include "resource/codecs/snappy_codec.h"
#include "resource/codecs/zlib_codec.h"

namespace corvane::resource {
namespace {

// 200 lines built from only 17 distinct numbers, so the text is repetitive enough for both codecs
// to shrink it. The EXPECT_LT on packed size relies on this.
std::vector<uint8_t> Sample() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i % 17) + " of the sample\n";
  return {text.begin(), text.end()};
}

TEST(CodecsTest, ZlibRoundTripAndItsFailureCodes) {
  std::vector<uint8_t> plain = Sample();
  uint32_t size = static_cast<uint32_t>(plain.size());
  // Sizing the output by the deflate bound makes room for any compressed result of this input.
  std::vector<uint8_t> packed(ZlibDeflateBound(size));
  // packed_size goes in as the buffer's capacity and comes back as the number of bytes written.
  // produced below works the same way.
  uint32_t packed_size = static_cast<uint32_t>(packed.size());
  ASSERT_EQ(ZlibDeflate(packed.data(), &packed_size, plain.data(), size, 9), kZlibOk);
  EXPECT_LT(packed_size, size);

  std::vector<uint8_t> out(size);
  uint32_t produced = size;
  ASSERT_EQ(ZlibInflate(out.data(), &produced, packed.data(), packed_size), kZlibOk);
  EXPECT_EQ(produced, size);
  EXPECT_EQ(out, plain);

  // A capacity one byte short of the full output is reported as a buffer error, not as a partial
  // success.
  produced = size - 1;
  EXPECT_EQ(ZlibInflate(out.data(), &produced, packed.data(), packed_size), kZlibBufferError);

  // The copy is cut to exactly the written bytes, so flipping the last byte hits the stream's end.
  std::vector<uint8_t> damaged(packed.begin(), packed.begin() + packed_size);
  damaged[packed_size - 1] ^= 0xFF;  // the stream's check value
  produced = size;
  EXPECT_EQ(ZlibInflate(out.data(), &produced, damaged.data(), packed_size), kZlibDataError);

  // Four bytes cannot hold the compressed stream at any level, so the call reports a buffer error.
  uint32_t tiny = 4;
  EXPECT_EQ(ZlibDeflate(packed.data(), &tiny, plain.data(), size, 1), kZlibBufferError);
}

// One deflater at level 9 is reused across sizes, including 0 and 1 bytes. Each stream must match
// a one-shot level-9 deflate byte for byte, so nothing may carry over between calls.
TEST(CodecsTest, AReusedDeflaterGivesTheSameStreamsAsOneShotDeflate) {
  ZlibDeflater deflater(9);
  std::vector<uint8_t> plain = Sample();
  for (size_t size : {plain.size(), size_t{0}, size_t{1}, plain.size() / 3}) {
    SCOPED_TRACE(size);
    uint32_t length = static_cast<uint32_t>(size);
    std::vector<uint8_t> a(ZlibDeflateBound(length)), b(a.size());
    uint32_t a_size = static_cast<uint32_t>(a.size()), b_size = a_size;
    ASSERT_EQ(ZlibDeflate(a.data(), &a_size, plain.data(), length, 9), kZlibOk);
    ASSERT_EQ(deflater.Deflate(b.data(), &b_size, plain.data(), length), kZlibOk);
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + a_size),
              std::vector<uint8_t>(b.begin(), b.begin() + b_size));
  }
  uint32_t tiny = 4;
  std::vector<uint8_t> out(4);
  // The reused deflater reports the same buffer error as the one-shot call when the output is too
  // small.
  EXPECT_EQ(deflater.Deflate(out.data(), &tiny, plain.data(), 1000), kZlibBufferError);
}

TEST(CodecsTest, SnappyRoundTripAndFailures) {
  std::vector<uint8_t> plain = Sample();
  // The snappy calls return 0 on success; the failure cases only check for a non-zero result.
  std::vector<uint8_t> packed(SnappyMaxCompressedLength(plain.size()));
  size_t packed_size = packed.size();
  ASSERT_EQ(SnappyCompress(plain.data(), plain.size(), packed.data(), &packed_size), 0);
  size_t length = 0;
  // The uncompressed length is read from the packed data alone, before any decompression.
  ASSERT_EQ(SnappyUncompressedLength(packed.data(), packed_size, &length), 0);
  EXPECT_EQ(length, plain.size());
  std::vector<uint8_t> out(plain.size());
  size_t out_size = out.size();
  ASSERT_EQ(SnappyUncompress(packed.data(), packed_size, out.data(), &out_size), 0);
  EXPECT_EQ(out, plain);

  // An output buffer one byte too small is refused.
  out_size = out.size() - 1;
  EXPECT_NE(SnappyUncompress(packed.data(), packed_size, out.data(), &out_size), 0);
  std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3};
  out_size = out.size();
  // Bytes that are not a valid snappy stream are refused, not decoded into the output.
  EXPECT_NE(SnappyUncompress(garbage.data(), garbage.size(), out.data(), &out_size), 0);
}

}  // namespace
}  // namespace corvane::resource
