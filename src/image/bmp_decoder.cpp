// BMP decoder: Windows bitmaps with the 14-byte file header and an information header of at
// least 40 bytes, stored bottom-up, with 1, 4 or 8 bits of palette index or 24 or 32 bits of
// colour per pixel, uncompressed. Every size from the file is checked against the file's length
// in 64 bits before a byte is read.
#include <cstring>

#include "base/bytes.h"
#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;
constexpr uint32_t kMinPixelOffset = 11;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;  // 32-bit pixels with colour masks
constexpr uint32_t kOpaqueBlack = 0xFF000000;

struct BmpInfo {
  uint32_t pixel_offset = 0;
  uint32_t info_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
};

BmpInfo ReadInfo(const uint8_t* file) {
  BmpInfo info;
  info.pixel_offset = LoadU32(file + 10);
  info.info_size = LoadU32(file + 14);
  info.width = LoadI32(file + 18);
  info.height = LoadI32(file + 22);
  info.bit_count = LoadU16(file + 28);
  info.compression = LoadU32(file + 30);
  info.colours_used = LoadU32(file + 46);
  return info;
}

bool IsPaletted(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8;
}

bool Decodable(const BmpInfo& info) {
  if (info.info_size < kMinInfoHeaderSize) return false;
  if (IsPaletted(info.bit_count) || info.bit_count == 24) {
    return info.compression == kCompressionNone;
  }
  if (info.bit_count == 32) {
    return info.compression == kCompressionNone || info.compression == kCompressionBitFields;
  }
  return false;
}

// The palette follows the information header. Entries past those the file gives stay opaque
// black, so every index a row can hold has a colour.
bool ReadPalette(FileBytes file, const BmpInfo& info, uint32_t (&palette)[256]) {
  for (uint32_t& entry : palette) entry = kOpaqueBlack;
  uint32_t limit = 1u << info.bit_count;
  uint32_t count = info.colours_used == 0 || info.colours_used > limit ? limit : info.colours_used;
  uint64_t start = kFileHeaderSize + uint64_t(info.info_size);
  if (start + uint64_t(count) * 4 > file.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    palette[i] = kOpaqueBlack | (LoadU32(file.data() + start + i * 4) & 0xFFFFFF);
  }
  return true;
}

void StoreBgra(uint8_t* out, uint32_t pixel) {
  StoreU32(out, pixel);
}

void DecodePalettedRow(const uint8_t* in, int32_t width, uint16_t bits, const uint32_t* palette,
                       uint8_t* out) {
  int per_byte = 8 / bits;
  uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
  for (int32_t x = 0; x < width; ++x) {
    int shift = 8 - bits * (x % per_byte + 1);
    uint8_t index = (in[x / per_byte] >> shift) & mask;
    StoreBgra(out + x * 4, palette[index]);
  }
}

void DecodeRow(const uint8_t* in, int32_t width, uint16_t bits, const uint32_t* palette,
               uint8_t* out) {
  if (IsPaletted(bits)) {
    DecodePalettedRow(in, width, bits, palette, out);
  } else if (bits == 24) {
    for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xFF;
    }
  } else {
    std::memcpy(out, in, static_cast<size_t>(width) * 4);
  }
}

// The checks in the order the errors are reported. 0 when the file can be decoded.
runtime::ErrorId Check(FileBytes file, const BmpInfo& info) {
  if (info.pixel_offset < kMinPixelOffset || info.pixel_offset > file.size()) {
    return kErrorBmpLayout;
  }
  // A negative width counts as too large; a negative height marks a top-down bitmap.
  if (!FitsSideLimit(static_cast<uint32_t>(info.width), 0) || info.height > kMaxImageSide) {
    return kErrorTooLarge;
  }
  if (info.height < 0) return kErrorBmpTopDown;
  if (!Decodable(info)) return kErrorBmpFormat;
  return 0;
}

}  // namespace

int DecodeBmp(FileBytes file, std::string_view name, ImageTarget& target) {
  // A file too short for both headers is no bitmap, whatever its first bytes.
  if (file.size() < kFileHeaderSize + kMinInfoHeaderSize || file[0] != 'B' || file[1] != 'M') {
    ReportFileError(kErrorNotBmp, name);
    return -1;
  }
  BmpInfo info = ReadInfo(file.data());
  if (runtime::ErrorId error = Check(file, info)) {
    ReportFileError(error, name);
    return -1;
  }
  uint32_t palette[256];
  uint64_t row_bytes = (uint64_t(info.width) * info.bit_count + 31) / 32 * 4;
  bool pixels_inside = info.pixel_offset + row_bytes * uint64_t(info.height) <= file.size();
  if ((IsPaletted(info.bit_count) && !ReadPalette(file, info, palette)) || !pixels_inside) {
    ReportFileError(kErrorBmpLayout, name);
    return -1;
  }
  if (!AllocatePixels(target, info.width, info.height, name)) return -1;
  target.has_alpha = info.bit_count == 32;
  const uint8_t* rows = file.data() + info.pixel_offset;
  for (int32_t y = 0; y < info.height; ++y) {
    const uint8_t* in = rows + row_bytes * uint64_t(info.height - 1 - y);
    DecodeRow(in, info.width, info.bit_count, palette, target.pixels->Row(y));
  }
  return 0;
}

}  // namespace corvane::image
