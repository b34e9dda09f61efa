// What the layer subsystem does with a layer's pixels: allocating a cleared buffer, loading an
// image file, taking alpha from a mask, cutting or extending a loaded image, and reading pixels
// for scripts. Pixels are 0xAARRGGBB words (bytes blue, green, red, alpha).
#pragma once
#include <cstdint>
#include <string_view>

#include "layer/layer.h"

namespace corvane::layer {

// Gives the layer a cleared width x height buffer (every byte 0) and that size. A width over
// 8192 shows "ＣＧサイズが大きすぎます。" and reports 100010; a buffer that cannot be had shows
// "メモリ確保エラーです。" with the name and size and reports 104030. After a failure the layer
// has no pixels and a 0 x 0 size. Sizes must not be negative (callers check them).
bool AllocateLayerPixels(Layer& layer, int32_t width, int32_t height, std::string_view name);

// Loads an image file into the layer (an empty or missing name gives the 1 x 1 transparent
// grey pixel). False after the loader reported the failure; the layer then keeps whatever
// buffer the decoder left, and its size follows that buffer.
bool LoadLayerImage(Layer& layer, std::string_view file);

// Each pixel's alpha becomes the mask pixel's blue byte, and hasAlpha 1. False (and nothing
// changes) when the two differ in size.
bool ApplyMask(Layer& layer, const Layer& mask);

// Cuts or extends the image to width x height: old pixels keep their place at the top left,
// new ones are opaque black. False after the allocation failure was reported (the layer keeps
// its old image).
bool ResizeImage(Layer& layer, int32_t width, int32_t height, std::string_view name);

// The pixel at (x, y) as 0xAARRGGBB, or -1 when the point lies outside the layer's pixels.
int64_t PixelAt(const Layer& layer, int64_t x, int64_t y);

// The bounding box of the pixels whose alpha is above `alpha`; empty when none is.
LayerRect AlphaBounds(const Layer& layer, int64_t alpha);

}  // namespace corvane::layer
