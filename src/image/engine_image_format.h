// The engine's own image format (".qcg"), shared by the decoder and the pack builder's writer.
//
//   offset  size  field (little-endian)
//        0     4  magic "QCG\0"
//        4     4  width in pixels (at most 8192)
//        8     4  height in pixels (at most 8192)
//       12     4  unused (written as 0)
//       16     4  compression method: 0 none, 1 zlib, 2 snappy, 3 WebP
//       20    12  unused
//       32     4  part 1: decoded size in bytes
//       36     4  part 1: stored size in bytes
//       40     8  unused
//       48     4  part 2: decoded size in bytes
//       52     4  part 2: stored size in bytes
//       56        part 1's stored bytes, then part 2's
//
// The pixels (width x height x 4 bytes, B, G, R, A, top row first) are cut into two consecutive
// parts, each compressed on its own so that two threads can decode them at once. The decoded
// sizes add up to width x height x 4. Method 0 stores each part as it is; method 1 makes each a
// zlib stream, method 2 a snappy block, method 3 a WebP image of that part's rows (so the writer
// cuts between rows).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::image::qcg {

constexpr size_t kHeaderSize = 56;
constexpr int kPartCount = 2;

enum Method : uint32_t {
  kMethodNone = 0,
  kMethodZlib = 1,
  kMethodSnappy = 2,
  kMethodWebp = 3,
};
constexpr uint32_t kLastMethod = kMethodWebp;

struct Part {
  uint32_t decoded_size = 0;
  uint32_t stored_size = 0;
};

struct Header {
  bool magic_ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t method = kMethodNone;
  Part parts[kPartCount];
};

// Reads the kHeaderSize bytes at header.
Header ParseHeader(const uint8_t* header);
// Writes kHeaderSize bytes (magic included, unused fields 0).
void WriteHeader(const Header& header, uint8_t* out);

// Encodes width x height B, G, R, A pixels (stride width x 4) with a method, cutting the
// pixels between rows height / 2 and height / 2 + 1. False with a reason for a size outside
// 0..8192, an unknown method or a failing compressor.
bool WriteEngineImage(const uint8_t* pixels, int32_t width, int32_t height, uint32_t method,
                      std::vector<uint8_t>* out, std::string* error);

}  // namespace corvane::image::qcg
