// Building frame-set files from pictures: each picture becomes one frame, its colours a JPEG and,
// when any picture carries transparency, its alpha bytes a greyscale JPEG of the same size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::packtool {

struct FrameSetOptions {
  int quality = 90;          // JPEG quality of colours and masks, 1..100
  int32_t values[3] = {};    // header values A, B and C
  bool force_alpha = false;  // give every frame a mask even when all pictures are opaque
};

// Decodes each picture (PNG, JPEG, BMP or WebP by extension) and writes the frame set. False
// with a reason when a picture cannot be read or decoded, or the file cannot be written.
bool BuildFrameSetFile(const std::vector<std::string>& pictures, const std::string& out_path,
                       const FrameSetOptions& options, std::string* error);

}  // namespace corvane::packtool
