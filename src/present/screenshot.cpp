/*
 * Saves window 0's display target as a PNG file. WriteScreenshot picks the target's base pixels
 * when the target exists, is visible and has data; otherwise it picks a local buffer sized to the
 * design resolution. EncodePng then turns the chosen buffer into PNG bytes in memory, and the
 * platform's atomic write stores them. Each failing step returns its own message, and success
 * returns an empty string.
 */
#include "present/screenshot.h"

#include <png.h>

#include "layer/layer_tree.h"
#include "platform/files.h"

namespace corvane::present {

bool EncodePng(const image::PixelBuffer& pixels, bool with_alpha, std::vector<uint8_t>* out) {
  const int32_t width = pixels.width(), height = pixels.height();
  // An empty or negative size is rejected here, before libpng sees it.
  if (width <= 0 || height <= 0) return false;
  // libpng's simple writer takes blue-green-red(-alpha) rows; without alpha the fourth byte of
  // each pixel is dropped first.
  std::vector<uint8_t> bgr;
  const uint8_t* rows = pixels.data();
  if (!with_alpha) {
    bgr.resize(3 * static_cast<size_t>(width) * height);
    // Pixels are four bytes wide, so pixel i starts at 4 x i in the source and at 3 x i in the
    // copy. A 2 x 1 frame becomes 6 bytes.
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
      bgr[3 * i] = rows[4 * i];
      bgr[3 * i + 1] = rows[4 * i + 1];
      bgr[3 * i + 2] = rows[4 * i + 2];
    }
    rows = bgr.data();
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = with_alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_alloc_size_t size = 0;
  // With a null buffer, libpng only computes the encoded size into `size`. A row stride of 0 means
  // rows are packed at the width.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rows, 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&image, out->data(), &size, 0, rows, 0, nullptr)) return false;
  // The second call stores the size it actually wrote, so the vector is trimmed to that size.
  out->resize(size);
  return true;
}

std::string WriteScreenshot(const std::string& path, int32_t design_width, int32_t design_height) {
  const layer::Layer* target = layer::LayerOf(layer::DisplayTarget(0));
  image::PixelBuffer black;
  const image::PixelBuffer* pixels = &black;
  bool with_alpha = false;
  if (target && target->visible && target->basePixels.data()) {
    pixels = &target->basePixels;
    with_alpha = target->hasAlpha != 0;
  } else if (!black.Resize(design_width, design_height)) {
    return "there is no frame to write";
  }
  std::vector<uint8_t> png;
  if (!EncodePng(*pixels, with_alpha, &png)) return "the frame could not be encoded as PNG";
  if (!platform::WriteFileAtomic(path, png.data(), png.size())) {
    return "the screenshot \"" + path + "\" could not be written";
  }
  return "";
}

}  // namespace corvane::present
