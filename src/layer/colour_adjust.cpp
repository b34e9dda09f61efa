/*
 * Implements the tone and saturation formulas from the header. AdjustColours builds one 256-entry
 * tone table per channel, tones each pixel's blue, green and red through them with alpha copied,
 * then calls SaturatePixel on the result unless saturation is neutral.
 */
#include "layer/colour_adjust.h"

#include <algorithm>

namespace corvane::layer {
namespace {

// Example: x = 200, t = 64 gives 200 - (12800 >> 7) = 100; t = 192 gives 200 + (3520 >> 7) = 227;
// t = 128 leaves x unchanged.
int ToneChannel(int x, int t) {
  if (t <= 128) return x - ((x * (128 - t)) >> 7);
  return x + (((255 - x) * (t - 128)) >> 7);
}

// The tone's channel for each pixel byte: blue, green, red.
int ToneOf(int32_t tone, int channel) {
  return (static_cast<uint32_t>(tone) >> (8 * channel)) & 0xFF;
}

// The largest u (from `u` down) that keeps x + ((x - m) x u >> 7) inside 0..255.
int LimitSaturation(int x, int m, int u, int limit) {
  // Example: x = 200, m = 100, u = 128 overshoots to 300, so the bound is 55 × 128 / 100 = 70. A
  // channel equal to m never overshoots, so there is no division by zero.
  const int result = x + (((x - m) * u) >> 7);
  if (result > 255) return std::min(limit, (255 - x) * 128 / (x - m));
  if (result < 0) return std::min(limit, -128 * x / (x - m));
  return limit;
}

}  // namespace

uint32_t TonePixel(uint32_t pixel, int32_t tone) {
  uint32_t out = pixel & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    const int x = (pixel >> (8 * c)) & 0xFF;
    out |= static_cast<uint32_t>(ToneChannel(x, ToneOf(tone, c))) << (8 * c);
  }
  return out;
}

uint32_t SaturatePixel(uint32_t pixel, int32_t saturation) {
  int x[3];
  for (int c = 0; c < 3; ++c) x[c] = (pixel >> (8 * c)) & 0xFF;
  const int m = (x[0] + x[1] + x[2]) / 3;
  uint32_t out = pixel & 0xFF000000u;
  // For saturation 0 to 127 each channel moves only part of the way towards m, so it stays between
  // x and m.
  if (saturation < 128) {
    for (int c = 0; c < 3; ++c) {
      out |= static_cast<uint32_t>(x[c] + (((m - x[c]) * (128 - saturation)) >> 7)) << (8 * c);
    }
    return out;
  }
  const int wanted = saturation - 128;
  int u = wanted;
  // u only falls: each call returns the smaller of the previous u and this channel's bound.
  for (int c = 0; c < 3; ++c) u = LimitSaturation(x[c], m, wanted, u);
  for (int c = 0; c < 3; ++c) {
    out |= static_cast<uint32_t>(x[c] + (((x[c] - m) * u) >> 7)) << (8 * c);
  }
  return out;
}

void AdjustColours(const image::PixelBuffer& from, image::PixelBuffer& to, int32_t tone,
                   int32_t saturation) {
  // Tone works channel by channel, so one table per channel does it.
  uint8_t tone_table[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int x = 0; x < 256; ++x) tone_table[c][x] = uint8_t(ToneChannel(x, ToneOf(tone, c)));
  }
  // At 128 the shift u is 0, so the per-pixel call is skipped.
  const bool saturate = saturation != kNeutralSaturation;
  for (int32_t y = 0; y < from.height(); ++y) {
    const uint8_t* in = from.Row(y);
    uint8_t* out = to.Row(y);
    for (int32_t i = 0; i < from.width(); ++i, in += 4, out += 4) {
      uint32_t pixel = uint32_t(tone_table[0][in[0]]) | uint32_t(tone_table[1][in[1]]) << 8 |
                       uint32_t(tone_table[2][in[2]]) << 16 | uint32_t(in[3]) << 24;
      if (saturate) pixel = SaturatePixel(pixel, saturation);
      out[0] = uint8_t(pixel);
      out[1] = uint8_t(pixel >> 8);
      out[2] = uint8_t(pixel >> 16);
      out[3] = uint8_t(pixel >> 24);
    }
  }
}

}  // namespace corvane::layer
