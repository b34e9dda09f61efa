/*
 * Keeps the one main frame buffer as a function-local static and sizes or empties it; a failed
 * allocation leaves it empty rather than half set.
 */
#include "engine/frame_buffer.h"

#include <new>

namespace corvane::engine {

FrameBuffer& MainFrameBuffer() {
  static FrameBuffer buffer;
  return buffer;
}

FrameBufferResult AllocateMainFrameBuffer(int32_t width, int32_t height) {
  FrameBuffer& buffer = MainFrameBuffer();
  // Rejections here return before anything is touched, so the buffer keeps its earlier contents
  // and size.
  if (width > kMaxFrameBufferWidth) return FrameBufferResult::kTooWide;
  // A size of zero or below would wrap into an enormous request.
  if (width < 1 || height < 1) return FrameBufferResult::kBadSize;
  const uint64_t row = static_cast<uint64_t>(width) * 4;
  // One spare row and four spare bytes follow the pixels; for example, 640 x 480 gives 2560 * 480
  // + 2560 + 4 = 1,231,364 bytes.
  const uint64_t size = row * static_cast<uint64_t>(height) + row + 4;
  try {
    buffer.bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    // Resets width and height too, so a failed request never leaves the old size paired with no
    // bytes.
    buffer = FrameBuffer{};
    return FrameBufferResult::kOutOfMemory;
  }
  buffer.width = width;
  buffer.height = height;
  return FrameBufferResult::kOk;
}

void FreeMainFrameBuffer() {
  FrameBuffer& buffer = MainFrameBuffer();
  buffer = FrameBuffer{};
}

}  // namespace corvane::engine
