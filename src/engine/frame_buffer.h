// The software frame buffer of the main window: 32-bit pixels at the game screen's size, with
// one spare row and 4 spare bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace corvane::engine {

// Widths above this are refused.
constexpr int32_t kMaxFrameBufferWidth = 8192;

struct FrameBuffer {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;  // width * 4 * height + width * 4 + 4
};

FrameBuffer& MainFrameBuffer();

enum class FrameBufferResult { kOk, kTooWide, kBadSize, kOutOfMemory };

// Allocates the main frame buffer (zero-filled, so black) for a width and height.
FrameBufferResult AllocateMainFrameBuffer(int32_t width, int32_t height);
void FreeMainFrameBuffer();

}  // namespace corvane::engine
