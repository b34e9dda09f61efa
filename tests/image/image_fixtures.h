// Small image files built at test time: BMP and GIF written by hand (with a real LZW encoder),
// PNG, JPEG and WebP encoded with their libraries, engine images with the engine's writer. Also
// used by the fuzz seed generator.
#pragma once
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "image/engine_image_format.h"
#include "image/pixel_buffer.h"

namespace corvane::image::testing {

using Bytes = std::vector<uint8_t>;

// A picture as 0xAARRGGBB words, rows top first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

inline Picture PictureOf(const PixelBuffer& buffer) {
  Picture p{buffer.width(), buffer.height(), {}};
  for (int32_t y = 0; y < buffer.height(); ++y) {
    for (int32_t x = 0; x < buffer.width(); ++x) p.pixels.push_back(buffer.PixelAt(x, y));
  }
  return p;
}

// B, G, R, A bytes of a picture, as the engine's buffers hold them.
inline Bytes BgraBytes(const Picture& p) {
  Bytes out(p.pixels.size() * 4);
  for (size_t i = 0; i < p.pixels.size(); ++i) StoreU32(&out[i * 4], p.pixels[i]);
  return out;
}

// A deterministic picture with smooth areas and some noise, like a drawn background: it
// compresses, but not to nothing.
inline Picture Scene(int32_t width, int32_t height, bool with_alpha) {
  Picture p{width, height, {}};
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      uint32_t r = (x * 255 / (width > 1 ? width - 1 : 1)) & 0xFF;
      uint32_t g = (y * 255 / (height > 1 ? height - 1 : 1)) & 0xFF;
      uint32_t b = ((x / 16 + y / 16) % 2 ? 0x40 : 0xC0) + ((noise >> 16) & 7);
      uint32_t a = with_alpha ? ((x + y) % 5 == 0 ? 0 : 0x80 + (x & 0x7F)) : 0xFF;
      p.pixels.push_back(a << 24 | r << 16 | g << 8 | (b & 0xFF));
    }
  }
  return p;
}

// --- BMP ------------------------------------------------------------------------------------

// A bottom-up bitmap with the 40-byte information header. values are the pixels top row first:
// palette indices for 1, 4 and 8 bits, 0xRRGGBB for 24 bits, 0xAARRGGBB for 32 bits. palette
// entries are 0xRRGGBB.
inline Bytes BmpFile(int32_t width, int32_t height, uint16_t bits,
                     const std::vector<uint32_t>& values,
                     const std::vector<uint32_t>& palette = {}) {
  size_t row_bytes = (size_t(width) * bits + 31) / 32 * 4;
  size_t offset = 54 + palette.size() * 4;
  Bytes file(offset + row_bytes * height, 0);
  file[0] = 'B';
  file[1] = 'M';
  StoreU32(&file[2], uint32_t(file.size()));
  StoreU32(&file[10], uint32_t(offset));
  StoreU32(&file[14], 40);
  StoreU32(&file[18], uint32_t(width));
  StoreU32(&file[22], uint32_t(height));
  StoreU16(&file[26], 1);
  StoreU16(&file[28], bits);
  StoreU32(&file[46], uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) StoreU32(&file[54 + i * 4], palette[i]);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = &file[offset + row_bytes * (height - 1 - y)];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v = values[size_t(y) * width + x];
      if (bits == 24) {
        row[x * 3] = uint8_t(v);
        row[x * 3 + 1] = uint8_t(v >> 8);
        row[x * 3 + 2] = uint8_t(v >> 16);
      } else if (bits == 32) {
        StoreU32(row + x * 4, v);
      } else {
        int per_byte = 8 / bits;
        row[x / per_byte] |= uint8_t(v << (8 - bits * (x % per_byte + 1)));
      }
    }
  }
  return file;
}

// --- GIF ------------------------------------------------------------------------------------

// Codes of a changing width, least significant bit first; the width follows the decoder's table
// exactly as a decoder sees it.
class LzwEncoder {
 public:
  explicit LzwEncoder(int min_code_size)
      : min_(min_code_size), clear_(1 << min_code_size), end_(clear_ + 1) {}

  Bytes Encode(const std::vector<uint8_t>& indices) {
    ResetMirror();
    Put(clear_);
    std::map<std::pair<int, int>, int> table;
    int next = end_ + 1;
    if (!indices.empty()) {
      int prefix = indices[0];
      for (size_t i = 1; i < indices.size(); ++i) {
        auto key = std::make_pair(prefix, int(indices[i]));
        auto found = table.find(key);
        if (found != table.end()) {
          prefix = found->second;
          continue;
        }
        Put(prefix);
        if (next < 4096) {
          table[key] = next++;
        } else {
          Put(clear_);
          ResetMirror();
          table.clear();
          next = end_ + 1;
        }
        prefix = indices[i];
      }
      Put(prefix);
    }
    Put(end_);
    if (bits_ > 0) out_.push_back(uint8_t(buffer_));
    return out_;
  }

 private:
  void ResetMirror() {
    width_ = min_ + 1;
    decoder_next_ = end_ + 1;
    first_ = true;
  }
  void Put(int code) {
    buffer_ |= uint32_t(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      out_.push_back(uint8_t(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
    if (code == clear_ || code == end_) return;
    if (first_) {
      first_ = false;
    } else if (decoder_next_ < 4096) {
      ++decoder_next_;
      if (decoder_next_ == (1 << width_) && width_ < 12) ++width_;
    }
  }

  int min_, clear_, end_;
  int width_ = 0, decoder_next_ = 0;
  bool first_ = true;
  uint32_t buffer_ = 0;
  int bits_ = 0;
  Bytes out_;
};

struct GifFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices = {};  // in display order, top row first
  bool interlaced = false;
  std::vector<uint32_t> local_palette = {};  // 0xRRGGBB; empty: the global palette applies
};

struct GifDraft {
  uint16_t width = 0, height = 0;
  std::vector<uint32_t> palette = {};  // global, 0xRRGGBB, a power of two entries (2..256)
  bool transparency = false;
  uint8_t transparent_index = 0;
  bool comment = false;      // a comment extension of two sub-blocks before the image
  bool application = false;  // a looping extension
  std::vector<GifFrame> frames = {};
  bool trailer = true;
};

inline void PutColourTable(Bytes& out, const std::vector<uint32_t>& palette) {
  for (uint32_t c : palette) {
    out.push_back(uint8_t(c >> 16));
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c));
  }
}

inline uint8_t TableSizeBits(size_t entries) {
  uint8_t bits = 0;
  while ((size_t{2} << bits) < entries) ++bits;
  return bits;
}

inline void PutSubBlocks(Bytes& out, const Bytes& data) {
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(0);
}

// Rows of an interlaced image in the order the file stores them.
inline std::vector<uint8_t> InterlacedOrder(const GifFrame& f) {
  std::vector<uint8_t> out;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < f.height; y += step[pass]) {
      out.insert(out.end(), f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
    }
  }
  return out;
}

inline Bytes GifFile(const GifDraft& d) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  out.resize(13);
  StoreU16(&out[6], d.width);
  StoreU16(&out[8], d.height);
  out[10] = d.palette.empty() ? 0 : uint8_t(0x80 | TableSizeBits(d.palette.size()));
  PutColourTable(out, d.palette);
  if (d.application) {
    const char* id = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), id, id + 11);
    out.insert(out.end(), {3, 1, 0, 0, 0});
  }
  if (d.comment) out.insert(out.end(), {0x21, 0xFE, 2, 'h', 'i', 3, 'y', 'o', 'u', 0});
  if (d.transparency) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, d.transparent_index, 0});
  for (const GifFrame& f : d.frames) {
    out.push_back(0x2C);
    size_t at = out.size();
    out.resize(at + 9);
    StoreU16(&out[at], f.left);
    StoreU16(&out[at + 2], f.top);
    StoreU16(&out[at + 4], f.width);
    StoreU16(&out[at + 6], f.height);
    uint8_t flags = f.interlaced ? 0x40 : 0;
    if (!f.local_palette.empty()) flags |= 0x80 | TableSizeBits(f.local_palette.size());
    out[at + 8] = flags;
    PutColourTable(out, f.local_palette);
    const int min_code_size = 8;
    out.push_back(min_code_size);
    PutSubBlocks(out,
                 LzwEncoder(min_code_size).Encode(f.interlaced ? InterlacedOrder(f) : f.indices));
  }
  if (d.trailer) out.push_back(0x3B);
  return out;
}

// --- PNG ------------------------------------------------------------------------------------

// Packs samples into a PNG row at a bit depth (big-endian for 16 bits, most significant bits
// first below 8).
inline Bytes PackSamples(const std::vector<int>& samples, int depth) {
  Bytes out;
  if (depth == 16) {
    for (int s : samples) {
      out.push_back(uint8_t(s >> 8));
      out.push_back(uint8_t(s));
    }
    return out;
  }
  int per_byte = 8 / depth;
  out.assign((samples.size() + per_byte - 1) / per_byte, 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    out[i / per_byte] |= uint8_t(samples[i] << (8 - depth * (int(i % per_byte) + 1)));
  }
  return out;
}

struct PngDraft {
  int width = 0, height = 0;
  int depth = 8;
  int colour_type = PNG_COLOR_TYPE_RGB;
  std::vector<std::vector<int>> rows = {};  // samples per row, channels interleaved
  std::vector<uint32_t> palette = {};       // 0xRRGGBB
  std::vector<uint8_t> palette_alpha = {};  // tRNS of a palette image
  std::vector<int> transparent = {};        // tRNS of a grey (1 value) or RGB (3 values) image
  bool interlaced = false;
};

inline void WritePngBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

inline Bytes PngFile(const PngDraft& d) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<Bytes> rows;
  for (const auto& samples : d.rows) rows.push_back(PackSamples(samples, d.depth));
  std::vector<png_color> palette;
  for (uint32_t c : d.palette) palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WritePngBytes, nullptr);
  png_set_IHDR(png, info, d.width, d.height, d.depth, d.colour_type,
               d.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!d.palette_alpha.empty()) {
    png_set_tRNS(png, info, d.palette_alpha.data(), int(d.palette_alpha.size()), nullptr);
  }
  if (!d.transparent.empty()) {
    png_color_16 colour{};
    if (d.transparent.size() == 1) {
      colour.gray = png_uint_16(d.transparent[0]);
    } else {
      colour.red = png_uint_16(d.transparent[0]);
      colour.green = png_uint_16(d.transparent[1]);
      colour.blue = png_uint_16(d.transparent[2]);
    }
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (auto& row : rows) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA (or RGB) PNG of a picture.
inline Bytes PngOf(const Picture& p, bool alpha) {
  PngDraft d{p.width, p.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB};
  for (int32_t y = 0; y < p.height; ++y) {
    std::vector<int> row;
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t v = p.at(x, y);
      row.insert(row.end(), {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
      if (alpha) row.push_back(int(v >> 24));
    }
    d.rows.push_back(row);
  }
  return PngFile(d);
}

// --- JPEG -----------------------------------------------------------------------------------

// A baseline JPEG of 1 (grey) or 3 (RGB) components; samples interleaved, top row first.
inline Bytes JpegFile(int width, int height, int components, const std::vector<uint8_t>& samples,
                      int quality = 90) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&samples[size_t(info.next_scanline) * width * components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// --- WebP and the engine format --------------------------------------------------------------

inline Bytes WebpLosslessOf(const Picture& p) {
  Bytes bgra = BgraBytes(p);
  uint8_t* encoded = nullptr;
  size_t size = WebPEncodeLosslessBGRA(bgra.data(), p.width, p.height, p.width * 4, &encoded);
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

inline Bytes EngineImageOf(const Picture& p, uint32_t method) {
  Bytes out;
  std::string error;
  Bytes bgra = BgraBytes(p);
  if (!qcg::WriteEngineImage(bgra.data(), p.width, p.height, method, &out, &error)) return {};
  return out;
}

}  // namespace corvane::image::testing
