// The screenshot the command line's --screenshot asks for: window 0's last composed frame as a
// PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/pixel_buffer.h"

namespace corvane::present {

// Encodes the pixels as PNG: RGB, or RGBA (straight alpha) when `with_alpha`. False when libpng
// fails.
bool EncodePng(const image::PixelBuffer& pixels, bool with_alpha, std::vector<uint8_t>* out);

// Writes window 0's display target as it was last composed (RGBA when the target's alpha channel
// is marked meaningful). A window without a visible target shows black, so the file is then
// black at design_width x design_height. Returns "" on success, else why it failed.
std::string WriteScreenshot(const std::string& path, int32_t design_width, int32_t design_height);

}  // namespace corvane::present
