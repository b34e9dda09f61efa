// Shared by the image decoders' fuzz targets: decodes the input as one file type and checks the
// decoder contract: a success leaves a buffer of the size the target reports, and every failure
// says why (an error report or a message box).
#pragma once
#include <cstdint>
#include <span>

#include "fuzz_scratch.h"
#include "image/image_loader.h"
#include "image/pixel_buffer.h"
#include "runtime/error_report.h"

namespace corvane::fuzz {

inline void CheckDecoded(int rc, const image::ImageTarget& target) {
  if (rc == 0) {
    const image::PixelBuffer& pixels = *target.pixels;
    if (pixels.width() != target.width || pixels.height() != target.height) __builtin_trap();
    if (!pixels.data()) __builtin_trap();
  } else if (!runtime::AnyErrorReported() && InstallQuietHeadless().dialogs().empty()) {
    __builtin_trap();
  }
}

inline void FuzzDecodeImage(uint8_t file_type, const uint8_t* data, size_t size) {
  InstallQuietHeadless();
  ForgetReports();
  image::PixelBuffer pixels;
  image::ImageTarget target{0, 0, &pixels, false};
  int rc = image::DecodeImage(file_type, std::span<const uint8_t>(data, size), "fuzz", target);
  CheckDecoded(rc, target);
  if (rc == 0) image::NormaliseTransparentPixels(pixels);
}

}  // namespace corvane::fuzz
