/*
 * Manages a layer's base pixel buffer: allocating, loading, masking, resizing and reading it. Each
 * function that changes the buffer also calls ForgetAdjustedPixels. That drops the tone and
 * saturation copy and the coverage map, takes a new pixel generation and points `pixels` back at
 * basePixels. TakeBufferSize keeps width and height equal to the buffer's after success and after
 * failure. Allocation failures show a message box and report a script error before returning
 * false.
 */
#include "layer/layer_pixels.h"

#include <algorithm>
#include <cstring>

#include "base/safe_format.h"
#include "image/image_loader.h"
#include "layer/layer_messages.h"
#include "runtime/diag.h"

namespace corvane::layer {
namespace {

// 0xAARRGGBB with alpha 0xFF and every colour 0.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

void ShowError(const std::string& text) {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
              text.c_str());
}

// The size fields follow the buffer, so that nothing reads past it after a failure.
void TakeBufferSize(Layer& layer) {
  layer.width = layer.basePixels.width();
  layer.height = layer.basePixels.height();
}

// The tone and saturation cache no longer matches the image.
void ForgetAdjustedPixels(Layer& layer) {
  // reset() also takes a new generation, so a kept composition that drew the old pixels no longer
  // matches.
  layer.adjustedPixels.reset();
  layer.pixels = &layer.basePixels;
}

// Writing byte by byte gives blue, green, red, alpha in memory whatever the host's byte order.
void StorePixel(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

}  // namespace

bool AllocateLayerPixels(Layer& layer, int32_t width, int32_t height, std::string_view name) {
  // Done first, so that a failed allocation leaves no derived copy of the old pixels either.
  ForgetAdjustedPixels(layer);
  if (width > kMaxLayerWidth) {
    // Release followed by TakeBufferSize leaves the layer at 0 x 0 with no pixels.
    layer.basePixels.Release();
    TakeBufferSize(layer);
    ShowError(SafeFormat(Sjis(kMessageTooWide), {width, height}));
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  if (!layer.basePixels.Resize(width, height)) {
    TakeBufferSize(layer);
    ShowError(SafeFormat(Sjis(kMessageBufferFailed), {name, width, height}));
    runtime::ReportScriptError(kErrorBufferOutOfMemory, true, {name});
    return false;
  }
  TakeBufferSize(layer);
  // The loaded size is updated only on success.
  layer.loadedWidth = width;
  layer.loadedHeight = height;
  return true;
}

bool LoadLayerImage(Layer& layer, std::string_view file) {
  ForgetAdjustedPixels(layer);
  image::ImageTarget target{layer.width, layer.height, &layer.basePixels, false};
  if (image::LoadImageInto(target, file) != 0) {
    TakeBufferSize(layer);
    return false;
  }
  // The loader writes the decoded size and alpha flag back into target.
  layer.width = layer.loadedWidth = target.width;
  layer.height = layer.loadedHeight = target.height;
  layer.hasAlpha = target.has_alpha ? 1 : 0;
  return true;
}

bool ApplyMask(Layer& layer, const Layer& mask) {
  const image::PixelBuffer& from = mask.basePixels;
  image::PixelBuffer& to = layer.basePixels;
  // Both the record sizes and the buffer sizes must match before any byte is written.
  if (layer.width != mask.width || layer.height != mask.height || from.width() != to.width() ||
      from.height() != to.height()) {
    return false;
  }
  for (int32_t y = 0; y < to.height(); ++y) {
    const uint8_t* source = from.Row(y);
    uint8_t* target = to.Row(y);
    // Byte 0 of a mask pixel is its blue channel; byte 3 of the layer pixel is its alpha.
    for (int32_t x = 0; x < to.width(); ++x) target[x * 4 + 3] = source[x * 4];
  }
  layer.hasAlpha = 1;
  ForgetAdjustedPixels(layer);
  return true;
}

bool ResizeImage(Layer& layer, int32_t width, int32_t height, std::string_view name) {
  // Built apart from the layer, so that a failure leaves the old image untouched.
  image::PixelBuffer resized;
  if (width > kMaxLayerWidth) {
    ShowError(SafeFormat(Sjis(kMessageTooWide), {width, height}));
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  // Left uncleared because the loop below writes every pixel of every row.
  if (!resized.Resize(width, height, image::PixelBuffer::Pixels::kUncleared)) {
    ShowError(SafeFormat(Sjis(kMessageBufferFailed), {name, width, height}));
    runtime::ReportScriptError(kErrorBufferOutOfMemory, true, {name});
    return false;
  }
  const image::PixelBuffer& old = layer.basePixels;
  // Old 100 x 50 to new 80 x 60: rows 0..49 copy their first 80 pixels, and rows 50..59 are all
  // opaque black.
  const int32_t kept_width = std::min(width, old.width());
  const int32_t kept_height = std::min(height, old.height());
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = resized.Row(y);
    int32_t x = 0;
    if (y < kept_height) {
      std::memcpy(row, old.Row(y), static_cast<size_t>(kept_width) * 4);
      x = kept_width;
    }
    for (; x < width; ++x) StorePixel(row + static_cast<size_t>(x) * 4, kOpaqueBlack);
  }
  // Only now does the layer lose its old image.
  layer.basePixels = std::move(resized);
  ForgetAdjustedPixels(layer);
  TakeBufferSize(layer);
  layer.loadedWidth = width;
  layer.loadedHeight = height;
  return true;
}

int64_t PixelAt(const Layer& layer, int64_t x, int64_t y) {
  const image::PixelBuffer& pixels = layer.basePixels;
  // The bounds are checked on the int64 values before the narrowing casts, so huge coordinates
  // cannot wrap into range.
  if (!pixels.data() || x < 0 || y < 0 || x >= pixels.width() || y >= pixels.height()) return -1;
  return pixels.PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

LayerRect AlphaBounds(const Layer& layer, int64_t alpha) {
  const image::PixelBuffer& pixels = layer.basePixels;
  // A default LayerRect is empty (min 999999999, max -999999999), so the min and max folding below
  // works from the first match, and no match leaves it empty.
  LayerRect bounds;
  if (!pixels.data()) return bounds;
  for (int32_t y = 0; y < pixels.height(); ++y) {
    const uint8_t* row = pixels.Row(y);
    for (int32_t x = 0; x < pixels.width(); ++x) {
      // The test is strictly above `alpha`: 0 counts every pixel that is not fully transparent,
      // 255 or more counts none, and a negative value counts all.
      if (row[x * 4 + 3] <= alpha) continue;
      bounds.minX = std::min<int64_t>(bounds.minX, x);
      bounds.maxX = std::max<int64_t>(bounds.maxX, x);
      bounds.minY = std::min<int64_t>(bounds.minY, y);
      bounds.maxY = std::max<int64_t>(bounds.maxY, y);
    }
  }
  return bounds;
}

}  // namespace corvane::layer
