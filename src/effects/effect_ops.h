// The pixel operations of the image-operation command, as plain functions on pixel buffers, so
// that each can be tested on its own. Pixels are 0xAARRGGBB words (bytes blue, green, red,
// alpha). Rectangles are half-open: columns left..right-1, rows top..bottom-1.
//
// Two shapes of operation:
//   - result operations read a rectangle of `from` and write a new buffer `to` (sized by the
//     operation, usually the rectangle's size);
//   - in-place operations change the pixels of a rectangle of a buffer.
#pragma once
#include <cstdint>
#include <random>

#include "image/pixel_buffer.h"
#include "runtime/render_workers.h"

namespace corvane::effects {

struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

inline PixelRect WholeBuffer(const image::PixelBuffer& buffer) {
  return {0, 0, buffer.width(), buffer.height()};
}

// Copies the rectangle (inside `from`) into `to`, which has the rectangle's size.
void CopyRect(const image::PixelBuffer& from, PixelRect rect, image::PixelBuffer& to);

// --- Colour operations (in place over a rectangle) ------------------------------------------

void Brightness(image::PixelBuffer& buffer, PixelRect rect, int32_t level);
void Threshold(image::PixelBuffer& buffer, PixelRect rect, int32_t level);
void Negative(image::PixelBuffer& buffer, PixelRect rect);
void Sepia(image::PixelBuffer& buffer, PixelRect rect);
void Saturation(image::PixelBuffer& buffer, PixelRect rect, int32_t saturation);
void Tone(image::PixelBuffer& buffer, PixelRect rect, int32_t tone);
// Variant 1: every pixel 0xFF000000 | colour. Variant 2: every alpha byte = value. Variant 3:
// every colour byte from the 0xRRGGBB value, alpha kept.
void Fill(image::PixelBuffer& buffer, PixelRect rect, int variant, uint32_t value);
// Clears the alpha of every pixel of the rectangle from column left + columns on.
void AlphaCut(image::PixelBuffer& buffer, PixelRect rect, int64_t columns);

// --- Geometry (result operations) ---------------------------------------------------------

// Scaling methods: 10 nearest neighbour, 21 bilinear, 31 bilinear sharpened, 41 area average,
// 51 area average weighted by alpha. `rect` may reach outside `from`: pixels there read as 0.
// `to` has the output size. Methods 10 and 41 split their rows among `workers` (when not null).
void Scale(const image::PixelBuffer& from, PixelRect rect, int method, image::PixelBuffer& to,
           runtime::RenderWorkers* workers);
// Registers the render workers' job for the scaling rows (once, before the first job).
void RegisterScaleJob();

// Whole-buffer transforms: 1 rotates 90 degrees clockwise, 2 180 degrees, 3 90 degrees
// anticlockwise, 4 mirrors along the main diagonal (transpose); any other value copies. `to`
// already has the result's size (turned when TransformTurns).
void Transform(const image::PixelBuffer& from, int variant, image::PixelBuffer& to);
bool TransformTurns(int variant);

void FlipVertical(image::PixelBuffer& buffer, PixelRect rect);
void FlipHorizontal(image::PixelBuffer& buffer, PixelRect rect);

// The rectangle cut to the bounding box of the pixels whose alpha is above `alpha`, on the sides
// whose bits are set in `sides` (1 right, 2 left, 4 bottom, 8 top). Unchanged when no pixel of
// the rectangle qualifies.
PixelRect CropRect(const image::PixelBuffer& buffer, PixelRect rect, int32_t sides, int64_t alpha);

// The rectangle on a canvas grown (or cut, with negative margins) by the margins; the new area is
// 0x00808080. `to` must already have the new size.
void PlaceOnCanvas(const image::PixelBuffer& from, PixelRect rect, int64_t left, int64_t top,
                   image::PixelBuffer& to);

// --- Blurs and blocks (in place over a rectangle) -----------------------------------------

// Blocks of n x n laid so that the rectangle's centre is a block corner; each takes the average
// colour of its pixels (alpha kept).
void Mosaic(image::PixelBuffer& buffer, PixelRect rect, int32_t n);
// Box blurs, radius n >= 1; each output pixel averages the pixels of its window that lie inside
// the rectangle. Variants: 2 square window centred, 3 from the pixel to n columns right, 4 from
// the pixel to n rows down, 5 n columns either side, 6 n rows either side, 7 the diagonal down
// and right. Alpha is averaged when with_alpha, else copied.
void Blur(image::PixelBuffer& buffer, PixelRect rect, int variant, int32_t n, bool with_alpha);
// Each pixel takes one of 24 neighbours (a 5 x 5 pattern without its centre, spread by radius)
// drawn from `random`.
void Scatter(image::PixelBuffer& buffer, PixelRect rect, int32_t radius, std::mt19937& random);

// --- Distortions (in place over a rectangle) -----------------------------------------------

// axes: 1 horizontal, 2 vertical, 3 both.
void Wave(image::PixelBuffer& buffer, PixelRect rect, int axes, int64_t amplitude, int64_t phase);
// Angle in 1/10 degree at the centre, falling linearly to 0 at the largest radius.
void Swirl(image::PixelBuffer& buffer, PixelRect rect, int64_t tenths);

// --- Pastes and masks onto a destination ---------------------------------------------------

// The source over the destination with its top-left at (x, y). opacity 0..256 (256 full);
// dest_opacity, when 0..256, first scales the destination's alpha (selector 35); -1 leaves it.
void Paste(const image::PixelBuffer& source, image::PixelBuffer& dest, int64_t x, int64_t y,
           int32_t opacity, int32_t dest_opacity);
// The source onto the destination through a stencil (aligned with the destination): each byte
// moves towards the source by ((weight) x (stencil blue + 1)) >> 8, weight = level + 1.
void PasteThrough(const image::PixelBuffer& source, image::PixelBuffer& dest,
                  const image::PixelBuffer& stencil, int64_t x, int64_t y, int32_t weight);
// Masks over the overlap of source and destination, both at their top-left: keep_equal false
// (difference mask) makes equal pixels 0 and others the source pixel; true the opposite.
void Mask(const image::PixelBuffer& source, image::PixelBuffer& dest, bool keep_equal);

}  // namespace corvane::effects
