/*
 * Holds the byte storage behind PixelBuffer and gives decoders a sized buffer. Resize sizes the
 * block with AllocationSize, keeps the old block when the byte count matches, then clears the
 * bytes; AllocatePixels calls Resize and reports any refusal.
 */
#include "image/pixel_buffer.h"

#include <cstring>
#include <new>

#include "runtime/diag.h"
#include "base/safe_format.h"
#include "image/image_errors.h"
#include "runtime/error_report.h"

namespace corvane::image {
namespace {

// The games were made for a 32-bit address space, where no buffer came near this; a larger
// request (a hostile height, say) fails cleanly instead of asking the system for terabytes.
constexpr uint64_t kMaxAllocationBytes = uint64_t{1} << 31;

}  // namespace

// Example: 10 x 2 gives a 40-byte row, so 80 pixel bytes, plus 40 for the spare row, plus 4, makes
// 124 bytes; 64-bit math keeps large sizes from overflowing.
uint64_t PixelBuffer::AllocationSize(int32_t width, int32_t height) {
  uint64_t row = static_cast<uint64_t>(width) * 4;
  return row * static_cast<uint64_t>(height) + row + 4;
}

bool PixelBuffer::Resize(int32_t width, int32_t height, Pixels pixels) {
  if (width < 0 || height < 0) {
    Release();
    return false;
  }
  uint64_t bytes = AllocationSize(width, height);
  // Any width and height with the same total keeps the old block without allocating again.
  if (bytes != allocated_) {
    Release();
    if (bytes > kMaxAllocationBytes) return false;
    bytes_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!bytes_) return false;
    allocated_ = bytes;
  }
  width_ = width;
  height_ = height;
  // With kUncleared, only the spare row and 4 bytes after the pixels are zeroed.
  size_t first_cleared = pixels == Pixels::kCleared ? 0 : size_bytes();
  std::memset(bytes_.get() + first_cleared, 0, bytes - first_cleared);
  return true;
}

void PixelBuffer::Clear() {
  if (bytes_) std::memset(bytes_.get(), 0, allocated_);
}

void PixelBuffer::Release() {
  bytes_.reset();
  allocated_ = 0;
  width_ = height_ = 0;
}

uint32_t PixelBuffer::PixelAt(int32_t x, int32_t y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool AllocatePixels(ImageTarget& target, int32_t width, int32_t height, std::string_view name,
                    PixelBuffer::Pixels pixels) {
  // Only the width is checked here; a huge height fails Resize's 2 GiB cap and is reported as out
  // of memory.
  if (width > kMaxImageSide) {
    std::string text = SafeFormat(Sjis("ＣＧサイズが大きすぎます。X=%d, Y=%d"), {width, height});
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                text.c_str());
    runtime::ReportSystemError(kErrorOutOfMemory);
    return false;
  }
  // A null pixels pointer is reported the same way as a failed allocation.
  if (!target.pixels || !target.pixels->Resize(width, height, pixels)) {
    if (target.pixels) target.pixels->Release();
    if (name.empty()) {
      runtime::ReportSystemError(kErrorOutOfMemory);
    } else {
      runtime::ReportSystemError(kErrorFileOutOfMemory, true, {name});
    }
    return false;
  }
  target.width = width;
  target.height = height;
  return true;
}

}  // namespace corvane::image
