/*
 * Reads and writes the header of the engine's own image format and encodes whole images into it.
 * WriteEngineImage cuts the pixels into two row bands, compresses each on its own with the chosen
 * method, records both sizes in a Header, lets WriteHeader lay it out, then appends the stored
 * bytes in part order. ParseHeader mirrors WriteHeader field for field; it only notes whether the
 * magic matched and leaves every other check to the caller.
 */
#include "image/engine_image_format.h"

#include <webp/encode.h>

#include <cstring>

#include "base/bytes.h"
#include "image/pixel_buffer.h"
#include "resource/codecs/snappy_codec.h"
#include "resource/codecs/zlib_codec.h"

namespace corvane::image::qcg {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'C', 'G', 0};
constexpr size_t kWidthAt = 4, kHeightAt = 8, kMethodAt = 16;
// Each part's pair takes 8 bytes, decoded size at the offset and stored size 4 bytes later, so
// part 2's stored size sits at byte 52.
constexpr size_t kPartAt[kPartCount] = {32, 48};  // decoded size, then stored size

bool CompressZlib(const uint8_t* src, size_t size, std::vector<uint8_t>* out) {
  // The buffer is sized to the deflate bound for this input, then shrunk to the length the
  // compressor reports, so out holds exactly the stream; CompressSnappy below follows the same
  // pattern.
  uint32_t length = resource::ZlibDeflateBound(static_cast<uint32_t>(size));
  out->resize(length);
  int rc = resource::ZlibDeflate(out->data(), &length, src, static_cast<uint32_t>(size), 9);
  out->resize(length);
  return rc == resource::kZlibOk;
}

bool CompressSnappy(const uint8_t* src, size_t size, std::vector<uint8_t>* out) {
  size_t length = resource::SnappyMaxCompressedLength(size);
  out->resize(length);
  int rc = resource::SnappyCompress(src, size, out->data(), &length);
  out->resize(length);
  return rc == 0;
}

// Lossless and exact, so that the part decodes to the very pixels it was made from, colours of
// transparent pixels included.
bool CompressWebp(const uint8_t* src, int32_t width, int32_t rows, std::vector<uint8_t>* out) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.lossless = 1;
  config.exact = 1;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = rows;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // Both the picture and the memory writer are freed whether or not encoding succeeded; out is
  // only assigned on success.
  bool ok = WebPPictureImportBGRA(&picture, src, width * 4) && WebPEncode(&config, &picture);
  if (ok) out->assign(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  return ok;
}

}  // namespace

Header ParseHeader(const uint8_t* header) {
  Header h;
  // A wrong magic is recorded, not refused; the decoder only warns about it.
  h.magic_ok = std::memcmp(header, kMagic, 4) == 0;
  h.width = LoadU32(header + kWidthAt);
  h.height = LoadU32(header + kHeightAt);
  h.method = LoadU32(header + kMethodAt);
  for (int i = 0; i < kPartCount; ++i) {
    h.parts[i].decoded_size = LoadU32(header + kPartAt[i]);
    h.parts[i].stored_size = LoadU32(header + kPartAt[i] + 4);
  }
  return h;
}

void WriteHeader(const Header& header, uint8_t* out) {
  // Zeroing the whole header first is what leaves every unused field at 0.
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kMagic, 4);
  StoreU32(out + kWidthAt, header.width);
  StoreU32(out + kHeightAt, header.height);
  StoreU32(out + kMethodAt, header.method);
  for (int i = 0; i < kPartCount; ++i) {
    StoreU32(out + kPartAt[i], header.parts[i].decoded_size);
    StoreU32(out + kPartAt[i] + 4, header.parts[i].stored_size);
  }
}

bool WriteEngineImage(const uint8_t* pixels, int32_t width, int32_t height, uint32_t method,
                      std::vector<uint8_t>* out, std::string* error) {
  // Negative sizes stop here, so the later casts to uint32_t and size_t keep their values.
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) {
    *error = "the image must be at most 8192 x 8192 pixels";
    return false;
  }
  if (method > kLastMethod) {
    *error = "unknown compression method " + std::to_string(method);
    return false;
  }
  size_t stride = static_cast<size_t>(width) * 4;
  // The first part gets the lower half: height 5 gives 2 and 3 rows, height 1 an empty first part
  // and one row in the second.
  int32_t rows[kPartCount] = {height / 2, height - height / 2};
  const uint8_t* part_pixels[kPartCount] = {pixels, pixels + stride * rows[0]};

  Header header;
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  header.method = method;
  std::vector<uint8_t> stored[kPartCount];
  for (int i = 0; i < kPartCount; ++i) {
    size_t size = stride * static_cast<size_t>(rows[i]);
    // At most 8192 x 8192 x 4 = 268435456 bytes, which fits in 32 bits.
    header.parts[i].decoded_size = static_cast<uint32_t>(size);
    bool ok = true;
    // Width 0 also lands here for both parts, giving a file of the 56 header bytes alone.
    if (size == 0) {
      // An empty part stores nothing, whatever the method.
    } else if (method == kMethodNone) {
      stored[i].assign(part_pixels[i], part_pixels[i] + size);
    } else if (method == kMethodZlib) {
      ok = CompressZlib(part_pixels[i], size, &stored[i]);
    } else if (method == kMethodSnappy) {
      ok = CompressSnappy(part_pixels[i], size, &stored[i]);
    } else {
      ok = CompressWebp(part_pixels[i], width, rows[i], &stored[i]);
    }
    if (!ok) {
      *error = "the compressor failed on part " + std::to_string(i + 1);
      return false;
    }
    header.parts[i].stored_size = static_cast<uint32_t>(stored[i].size());
  }
  // Part 2's bytes follow part 1's directly, which is where the decoder looks for them from part
  // 1's stored size.
  out->assign(kHeaderSize, 0);
  WriteHeader(header, out->data());
  for (const auto& part : stored) out->insert(out->end(), part.begin(), part.end());
  return true;
}

}  // namespace corvane::image::qcg
