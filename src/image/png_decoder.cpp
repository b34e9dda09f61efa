// PNG decoder on libpng, reading from memory. Every colour type and bit depth becomes 8-bit
// B, G, R, A: palettes and low bit depths are expanded, 16-bit samples keep their high byte,
// grey is repeated into the three colours, and a missing alpha channel becomes 255. Gamma and
// colour-space chunks are ignored, as the games' pictures were made for plain 8-bit output.
//
// libpng reports errors with longjmp. The functions that call libpng set the jump point and
// hold no object with a destructor, so a jump never skips one.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {
namespace {

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  bool opaque = true;  // no alpha channel and no transparency chunk
};

// Owns libpng's read state for one file.
class PngReader {
 public:
  explicit PngReader(FileBytes file) : source_{file.data(), file.size(), 0} {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool ReadHeader(PngHeader* header) {
    if (!png_ || !info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, &source_, ReadFromMemory);
    png_read_info(png_, info_);
    int colour_type = png_get_color_type(png_, info_);
    header->width = png_get_image_width(png_, info_);
    header->height = png_get_image_height(png_, info_);
    header->opaque =
        (colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png_, info_, PNG_INFO_tRNS);
    return true;
  }

  // Decodes every row into pixels (stride width x 4), top row first.
  bool ReadPixels(PixelBuffer& pixels) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_expand(png_);  // palette to colour, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_bgr(png_);
    png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != pixels.stride()) png_error(png_, "row size");
    for (int pass = 0; pass < passes; ++pass) {
      for (int32_t y = 0; y < pixels.height(); ++y) png_read_row(png_, pixels.Row(y), nullptr);
    }
    return true;
  }

 private:
  MemorySource source_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace

int DecodePng(FileBytes file, std::string_view name, ImageTarget& target) {
  PngReader reader(file);
  PngHeader header;
  if (!reader.ReadHeader(&header)) {
    ReportFileError(kErrorPng, name);
    return -1;
  }
  if (!FitsSideLimit(header.width, header.height)) {
    ReportFileError(kErrorTooLarge, name);
    return -1;
  }
  if (!AllocatePixels(target, int32_t(header.width), int32_t(header.height), name)) return -1;
  target.has_alpha = !header.opaque;
  if (!reader.ReadPixels(*target.pixels)) {
    ReportFileError(kErrorPng, name);
    return -1;
  }
  return 0;
}

}  // namespace corvane::image
