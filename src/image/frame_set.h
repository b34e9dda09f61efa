// Frame sets: one file holding a sequence of JPEG pictures, each optionally with a greyscale JPEG
// alpha mask, that a layer shows one at a time. docs/frame-set-format.md describes the file.
//
// A frame set is parsed once (its frame data descrambled in place) and then kept with the layer
// that shows it; showing a frame decodes its one or two JPEGs into the layer's pixels.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/pixel_buffer.h"

namespace corvane::image {

constexpr size_t kFrameSetHeaderBytes = 32;
constexpr size_t kFrameSetScrambleLength = 16;
// Every byte of a frame's colour data and of its alpha data is stored XORed with the entry of
// its position within that part, modulo 16.
extern const uint8_t kFrameSetScramble[kFrameSetScrambleLength];

struct FrameSet {
  uint32_t count = 0;         // frames, at least 1
  uint32_t alpha = 0;         // 1: every frame has an alpha mask
  int32_t values[3] = {};     // header values A, B and C, stored for scripts
  std::vector<uint8_t> file;  // the whole file, frame data descrambled
  std::vector<uint32_t> positions, colour_lengths, alpha_lengths;

  std::span<const uint8_t> Colour(uint32_t i) const {
    return {file.data() + positions[i], colour_lengths[i]};
  }
  std::span<const uint8_t> Alpha(uint32_t i) const {
    return {file.data() + positions[i] + colour_lengths[i], alpha_lengths[i]};
  }
};

// XORs a frame part with the pattern (the same call scrambles and descrambles).
void ScrambleFramePart(std::span<uint8_t> part);

// Takes the file, checks its header and tables against its size, and descrambles every frame.
// False, with the reason in `why`, for a count of 0, tables or frames outside the file.
bool ParseFrameSet(std::vector<uint8_t> file, FrameSet* out, std::string* why);

enum class FrameStatus {
  kOk,
  kTooWide,     // the frame is wider than 8192 pixels (nothing changed)
  kNoMemory,    // no buffer for the new size (nothing changed)
  kBadColour,   // the colour data is no three-component JPEG (nothing changed)
  kBadAlpha,    // the alpha data is no one-component JPEG of the frame's size
  kBrokenData,  // a JPEG failed part way; the pixels decoded so far stay
};

// Decodes frame `index` (clamped to the set) into `pixels`: reallocated when the frame's size
// differs (`resized` tells), colours from the colour JPEG with alpha 255, then, when the set has
// alpha, the alpha bytes from the mask.
FrameStatus DecodeFrame(const FrameSet& set, int64_t index, PixelBuffer& pixels, bool* resized,
                        int32_t* width, int32_t* height);

// Builds a frame-set file: colour and alpha JPEG data per frame (alpha empty for none; all
// frames must agree), header values A, B and C.
std::vector<uint8_t> BuildFrameSet(const std::vector<std::vector<uint8_t>>& colours,
                                   const std::vector<std::vector<uint8_t>>& alphas,
                                   const int32_t values[3]);

}  // namespace corvane::image
