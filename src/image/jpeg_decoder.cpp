// JPEG decoder on libjpeg-turbo, reading from memory straight into B, G, R, A rows (alpha 255).
// Greyscale pictures repeat their sample into the three colours. libjpeg's fatal errors jump
// back through an error manager of our own, so a damaged file fails the decode instead of ending
// the process; its warnings are dropped.
//
// The functions that call libjpeg set the jump point and hold no object with a destructor, so a
// jump never skips one.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {
namespace {

// Bounds for hostile files: the memory libjpeg may take for its buffers (a progressive
// 8192 x 8192 picture needs about 400 MB), and the number of progressive scans, each of which
// walks the whole picture again.
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

void OnError(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) OnError(info);
}

// Owns libjpeg's state for one file.
class JpegReader {
 public:
  explicit JpegReader(FileBytes file) : file_(file) {
    info_.err = jpeg_std_error(&errors_.base);
    errors_.base.error_exit = OnError;
    errors_.base.emit_message = OnMessage;
    progress_.progress_monitor = OnProgress;
  }
  ~JpegReader() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  bool ReadHeader(uint32_t* width, uint32_t* height) {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    info_.mem->max_memory_to_use = kMaxDecoderMemory;
    info_.progress = &progress_;
    jpeg_mem_src(&info_, file_.data(), static_cast<unsigned long>(file_.size()));
    jpeg_read_header(&info_, TRUE);
    *width = info_.image_width;
    *height = info_.image_height;
    return true;
  }

  bool ReadPixels(PixelBuffer& pixels) {
    if (setjmp(errors_.jump)) return false;
    info_.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info_);
    if (info_.output_width != uint32_t(pixels.width()) ||
        info_.output_height != uint32_t(pixels.height())) {
      return false;
    }
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = pixels.Row(static_cast<int32_t>(info_.output_scanline));
      jpeg_read_scanlines(&info_, &row, 1);
    }
    jpeg_finish_decompress(&info_);
    return true;
  }

 private:
  FileBytes file_;
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  jpeg_progress_mgr progress_{};
  bool created_ = false;
};

}  // namespace

int DecodeJpeg(FileBytes file, std::string_view name, ImageTarget& target) {
  JpegReader reader(file);
  uint32_t width = 0, height = 0;
  if (!reader.ReadHeader(&width, &height)) return -1;
  if (!FitsSideLimit(width, height)) {
    ReportFileError(kErrorTooLarge, name);
    return -1;
  }
  if (!AllocatePixels(target, int32_t(width), int32_t(height), name)) return -1;
  return reader.ReadPixels(*target.pixels) ? 0 : -1;
}

}  // namespace corvane::image
