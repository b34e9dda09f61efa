// Fuzzes the frame-set reader and frame decoding: a parsed set must keep every frame inside the
// file, and showing any frame (clamped indices included) must leave a buffer of the size it
// reports, or fail cleanly.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "image/frame_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::InstallQuietHeadless();
  corvane::image::FrameSet set;
  std::string why;
  if (!corvane::image::ParseFrameSet(std::vector<uint8_t>(data, data + size), &set, &why)) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  if (set.count == 0) __builtin_trap();
  for (uint32_t i = 0; i < set.count; ++i) {
    const uint64_t end = uint64_t{set.positions[i]} + set.colour_lengths[i] + set.alpha_lengths[i];
    if (end > set.file.size()) __builtin_trap();
  }
  corvane::image::PixelBuffer pixels;
  const int64_t indices[] = {-5, 0, 1, int64_t{set.count} + 3};
  for (int64_t index : indices) {
    bool resized = false;
    int32_t width = 0, height = 0;
    const auto status = corvane::image::DecodeFrame(set, index, pixels, &resized, &width, &height);
    if (status == corvane::image::FrameStatus::kOk &&
        (pixels.width() != width || pixels.height() != height || !pixels.data())) {
      __builtin_trap();
    }
  }
  return 0;
}
