// Tone and saturation: the colour adjustments a layer is drawn with. Tone moves each channel
// towards black (channel value of the tone below 0x80) or white (above 0x80); saturation moves
// the colours towards their grey (below 128) or away from it (above 128), keeping the hue. Alpha
// bytes are copied unchanged.
#pragma once
#include <cstdint>

#include "image/pixel_buffer.h"

namespace corvane::layer {

constexpr int32_t kNeutralTone = 0x808080;
constexpr int32_t kNeutralSaturation = 128;

// One pixel (0xAARRGGBB) toned by 0xRRGGBB: for a channel t of the tone and x of the pixel,
// x - ((x x (128 - t)) >> 7) when t <= 128, else x + (((255 - x) x (t - 128)) >> 7).
uint32_t TonePixel(uint32_t pixel, int32_t tone);

// One pixel at saturation k (0..256). With m = (b + g + r) / 3: below 128 each channel x becomes
// x + (((m - x) x (128 - k)) >> 7); from 128 on, x + (((x - m) x u) >> 7) with u = k - 128 first
// lowered so that no channel leaves 0..255 (each channel's bound is computed from the unlowered u
// and the lowest bound wins, so all three channels keep one u and the hue).
uint32_t SaturatePixel(uint32_t pixel, int32_t saturation);

// `to` (already width x height of `from`) gets from's pixels toned, then saturated.
void AdjustColours(const image::PixelBuffer& from, image::PixelBuffer& to, int32_t tone,
                   int32_t saturation);

}  // namespace corvane::layer
