// The window scalers: a whole composed frame scaled to the window's size, row by row on the
// render workers.
//
// Nearest neighbour steps through the source in 16.16 fixed point: output pixel k of an axis
// takes source pixel (k x ((source << 16) / destination)) >> 16.
//
// Bilinear maps output pixel k to (k x 256) x (source - 1) / (destination - 1) in 24.8 fixed
// point, so that the first and last pixels of both axes meet (a destination of 1 pixel maps to
// the first). Each output channel mixes its 2 x 2 neighbours with the 8-bit fractions f of both
// axes: horizontally a x (256 - f) + b x f, then vertically the same, each truncated by 8 bits.
// Sharpening replaces each fraction by clamp((f - 128) x 1.25 + 128, 0, 255).
#pragma once
#include <cstdint>

#include "image/pixel_buffer.h"
#include "runtime/render_workers.h"

namespace corvane::present {

enum class Scaling { kNearest, kBilinear };

// Fills all of `to` (its size is the output size) from all of `from`. Rows go to `workers`, or
// are done on this thread when it is null. Buffers of size 0 leave `to` as it is.
void ScaleNearest(const image::PixelBuffer& from, image::PixelBuffer& to,
                  runtime::RenderWorkers* workers);
void ScaleBilinear(const image::PixelBuffer& from, image::PixelBuffer& to, bool sharpen,
                   runtime::RenderWorkers* workers);

// The sharpened fraction for f (0..255).
uint8_t SharpenedFraction(int f);

}  // namespace corvane::present
