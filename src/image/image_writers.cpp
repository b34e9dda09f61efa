// The four image writers. Encoders fill a byte vector; the file is then written through the
// platform's crash-safe writer. libpng and libjpeg report fatal errors by jumping back to the
// encoder, which holds no object with a destructor between its jump point and the library calls
// except the output vector, which lives in the caller.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include "image/image_writers.h"

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/encoding.h"
#include "platform/files.h"
#include "runtime/diag.h"

namespace corvane::image {
namespace {

// The PNG and WebP texts take the shown file name through %s. The plain text is shown as it stands
// for BMP and JPEG.
constexpr char kFileCreateError[] = "File Create Error.";
constexpr char kPngCreateError[] = "[SavePNG] File Create Error.\r\n\r\n%s";
constexpr char kWebpCreateError[] = "[SaveWEBP] File Create Error.\r\n\r\n%s";
constexpr char kWebpEncodeError[] = "エンコードエラー.";

// Little-endian, so Put16(0x1234) appends 0x34 then 0x12; Put32 writes its low half, then its high
// half.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The text goes through a "%s" format, so a percent sign inside it is not read as a conversion.
void ShowFileError(const char* text) {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s", text);
}

// The shown name, held as UTF-8, is converted to CP932 (lossily) before it fills the format's %s.
void ShowFileError(const char* format, std::string_view shown) {
  const std::string name = platform::Utf8ToCp932Lossy(shown);
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, format,
              name.c_str());
}

// The whole file is encoded in memory before this one call, so a failed encode never touches the
// path.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

// --- PNG --------------------------------------------------------------------------------

void PngWrite(png_structp png, png_bytep data, size_t length) {
  // libpng hands each piece of output here. The io pointer is the vector given to
  // png_set_write_fn, and the pieces are appended in order.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}
// Jumps back to the setjmp in PngEncode instead of returning, since libpng may not go on after a
// fatal error; warnings are dropped.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The rows converted to R, G, B(, A) for libpng.
std::vector<uint8_t> PngRows(const PixelBuffer& pixels, bool has_alpha) {
  // Pixel buffers store B, G, R, A, while libpng takes R, G, B and an optional A, so the first and
  // third bytes swap. A 2-pixel row without alpha gives 6 bytes.
  const int channels = has_alpha ? 4 : 3;
  std::vector<uint8_t> rows(static_cast<size_t>(pixels.width()) * pixels.height() * channels);
  uint8_t* out = rows.data();
  for (int32_t y = 0; y < pixels.height(); ++y) {
    const uint8_t* p = pixels.Row(y);
    for (int32_t x = 0; x < pixels.width(); ++x, p += 4, out += channels) {
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      if (has_alpha) out[3] = p[3];
    }
  }
  return rows;
}

bool PngEncode(const PixelBuffer& pixels, bool has_alpha, int level, const uint8_t* rows,
               std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Any later libpng error lands here, with setjmp returning nonzero; both structs are destroyed
  // and the caller gets false.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Sends the output to the vector through PngWrite instead of to a FILE.
  png_set_write_fn(png, out, PngWrite, PngFlush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width()),
               static_cast<png_uint_32>(pixels.height()), 8,
               has_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows are packed with no padding, as PngRows builds them: 3 or 4 bytes per pixel.
  const size_t stride = static_cast<size_t>(pixels.width()) * (has_alpha ? 4 : 3);
  for (int32_t y = 0; y < pixels.height(); ++y) {
    png_write_row(png, rows + stride * static_cast<size_t>(y));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- JPEG -------------------------------------------------------------------------------

struct JpegErrors {
  // base must stay first: libjpeg keeps a pointer to it, and JpegError casts that pointer back to
  // the whole struct to reach jump.
  jpeg_error_mgr base;
  jmp_buf jump;
};
void JpegError(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
void JpegMessage(j_common_ptr, int) {}

// Compresses `rows` (width x components bytes each) to memory.
bool JpegEncode(int32_t width, int32_t height, int components, int quality, const uint8_t* rows,
                std::vector<uint8_t>* out) {
  jpeg_compress_struct info;
  JpegErrors errors;
  // jpeg_mem_dest allocates and grows this buffer with malloc and stores its length in size. It is
  // freed with std::free on both the success and the failure paths.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegError;
  errors.base.emit_message = JpegMessage;
  // Set before any libjpeg call, so a failure at any later point returns false with the buffer
  // freed.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  // Three components are taken as RGB and any other count as greyscale; the callers pass 3 or 1.
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // TRUE limits the quantisation table entries to the baseline range.
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width) * components;
  // next_scanline counts the rows written so far, so each call is given the row at that index.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(rows + stride * info.next_scanline)};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // size is final only after jpeg_finish_compress, which is why the copy comes after it.
  out->assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

}  // namespace

// Writes a 24-bit bottom-up BMP, with no alpha: a 14-byte file header and a 40-byte info header
// (54 bytes together), then the rows from last to first.
void EncodeBmp(const PixelBuffer& pixels, std::vector<uint8_t>* out) {
  const uint32_t w = static_cast<uint32_t>(pixels.width());
  const uint32_t h = static_cast<uint32_t>(pixels.height());
  // Each row is padded to a multiple of 4 bytes: width 5 takes 15 bytes, rounded up to 16.
  const uint32_t row_bytes = (w * 3 + 3) & ~3u;
  const uint32_t data = row_bytes * h;
  out->clear();
  out->reserve(54 + data);
  out->push_back('B');
  out->push_back('M');
  // The file size, two reserved zeros, then the offset of the pixel data, 54.
  Put32(out, 54 + data);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 54);
  // The info header's size, then the width, a positive height (bottom-up), 1 plane and 24 bits.
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, 24);
  // Compression (none), image size, both resolutions, colours used and important colours, all 0.
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int32_t y = pixels.height() - 1; y >= 0; --y) {
    const uint8_t* p = pixels.Row(y);
    // The buffer's B, G, R bytes are already in BMP order; only the fourth byte is left out.
    for (uint32_t x = 0; x < w; ++x, p += 4) out->insert(out->end(), p, p + 3);
    // Zero padding up to row_bytes.
    out->resize(out->size() + (row_bytes - w * 3), 0);
  }
}

bool EncodePng(const PixelBuffer& pixels, bool has_alpha, int level, std::vector<uint8_t>* out) {
  // An empty buffer is refused before libpng is set up. The level is clamped to zlib's range of 0
  // to 9.
  if (pixels.width() <= 0 || pixels.height() <= 0) return false;
  const std::vector<uint8_t> rows = PngRows(pixels, has_alpha);
  out->clear();
  return PngEncode(pixels, has_alpha, std::clamp(level, 0, 9), rows.data(), out);
}

bool EncodeJpeg(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out) {
  if (pixels.width() <= 0 || pixels.height() <= 0) return false;
  // The same B, G, R to R, G, B swap as PngRows, always with three components.
  std::vector<uint8_t> rows(static_cast<size_t>(pixels.width()) * pixels.height() * 3);
  uint8_t* o = rows.data();
  for (int32_t y = 0; y < pixels.height(); ++y) {
    const uint8_t* p = pixels.Row(y);
    for (int32_t x = 0; x < pixels.width(); ++x, p += 4, o += 3) {
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
    }
  }
  return JpegEncode(pixels.width(), pixels.height(), 3, std::clamp(quality, 1, 100), rows.data(),
                    out);
}

// Keeps only the fourth byte of each pixel, which gives a one-component greyscale JPEG of the
// alpha channel.
bool EncodeJpegAlpha(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out) {
  if (pixels.width() <= 0 || pixels.height() <= 0) return false;
  std::vector<uint8_t> rows(static_cast<size_t>(pixels.width()) * pixels.height());
  uint8_t* o = rows.data();
  for (int32_t y = 0; y < pixels.height(); ++y) {
    const uint8_t* p = pixels.Row(y);
    for (int32_t x = 0; x < pixels.width(); ++x, p += 4) *o++ = p[3];
  }
  return JpegEncode(pixels.width(), pixels.height(), 1, std::clamp(quality, 1, 100), rows.data(),
                    out);
}

bool EncodeWebp(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out) {
  // Sides beyond libwebp's limit are refused before any libwebp setup.
  if (pixels.width() <= 0 || pixels.height() <= 0 || pixels.width() > WEBP_MAX_DIMENSION ||
      pixels.height() > WEBP_MAX_DIMENSION) {
    return false;
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) return false;
  // 6 is libwebp's slowest and most thorough method.
  config.method = 6;
  // Quality 101 or more selects lossless, with quality 100 as its effort. Lower values are lossy
  // and clamped to 0 through 100, so -5 gives 0 and 80 stays 80.
  if (quality >= 101) {
    config.lossless = 1;
    config.quality = 100;
  } else {
    config.quality = static_cast<float>(std::clamp(quality, 0, 100));
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return false;
  // With use_argb set, the BGRA import takes the buffer's B, G, R, A bytes and steps from row to
  // row by the buffer's stride.
  picture.use_argb = 1;
  picture.width = pixels.width();
  picture.height = pixels.height();
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  bool ok = WebPPictureImportBGRA(&picture, pixels.data(), static_cast<int>(pixels.stride())) &&
            WebPEncode(&config, &picture);
  // The output is copied only on success; the picture and the writer are freed on both paths.
  if (ok) out->assign(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  return ok;
}

int WriteBmp(const PixelBuffer& pixels, const std::string& path) {
  std::vector<uint8_t> bytes;
  EncodeBmp(pixels, &bytes);
  if (!WriteAll(path, bytes)) {
    ShowFileError(kFileCreateError);
    return -1;
  }
  return 0;
}

int WritePng(const PixelBuffer& pixels, bool has_alpha, const std::string& path,
             std::string_view shown, int level) {
  std::vector<uint8_t> bytes;
  // A failed encode returns 1 with no message; a failed write shows the message and returns -1.
  if (!EncodePng(pixels, has_alpha, level, &bytes)) return 1;
  if (!WriteAll(path, bytes)) {
    ShowFileError(kPngCreateError, shown);
    return -1;
  }
  return 0;
}

int WriteJpeg(const PixelBuffer& pixels, const std::string& path, int quality) {
  std::vector<uint8_t> bytes;
  // A failed encode returns -2 with no message; a failed write shows the message and returns -1.
  if (!EncodeJpeg(pixels, quality, &bytes)) return -2;
  if (!WriteAll(path, bytes)) {
    ShowFileError(kFileCreateError);
    return -1;
  }
  return 0;
}

int WriteWebp(const PixelBuffer& pixels, const std::string& path, std::string_view shown,
              int quality) {
  std::vector<uint8_t> bytes;
  // Unlike PNG and JPEG, a failed encode here shows a message and returns -1, the same as a failed
  // write.
  if (!EncodeWebp(pixels, quality, &bytes)) {
    ShowFileError(Sjis(kWebpEncodeError).c_str());
    return -1;
  }
  if (!WriteAll(path, bytes)) {
    ShowFileError(kWebpCreateError, shown);
    return -1;
  }
  return 0;
}

}  // namespace corvane::image
