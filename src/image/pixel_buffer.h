// The pixels of a layer and what the image decoders write into.
//
// A PixelBuffer holds width x height pixels of 4 bytes in the order blue, green, red, alpha (a
// little-endian 0xAARRGGBB word), rows top to bottom, stride width x 4, no padding. Every
// allocation carries one spare row and 4 spare bytes past the last pixel, because row routines
// of the compositor may read one pixel beyond the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace corvane::image {

// No image may be wider (or, for decoded files, higher) than this.
constexpr int32_t kMaxImageSide = 8192;

class PixelBuffer {
 public:
  // The bytes an allocation of width x height takes, in 64 bits: pixels, spare row, 4 bytes.
  static uint64_t AllocationSize(int32_t width, int32_t height);

  // Makes the buffer width x height with every byte 0; the old contents are not kept. False for
  // a negative size or when the memory cannot be had; the buffer is then empty (0 x 0).
  // A caller that writes every pixel itself may leave them uncleared (the spare bytes are
  // cleared all the same), which saves a pass over the buffer.
  enum class Pixels { kCleared, kUncleared };
  bool Resize(int32_t width, int32_t height, Pixels pixels = Pixels::kCleared);
  // Sets every byte, spare ones included, to 0.
  void Clear();
  void Release();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t stride() const { return static_cast<size_t>(width_) * 4; }
  // The pixel bytes, width x height x 4 (without the spare bytes).
  size_t size_bytes() const { return stride() * static_cast<size_t>(height_); }

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t* Row(int32_t y) { return bytes_.get() + stride() * static_cast<size_t>(y); }
  const uint8_t* Row(int32_t y) const { return bytes_.get() + stride() * static_cast<size_t>(y); }
  // The pixel at (x, y) as 0xAARRGGBB.
  uint32_t PixelAt(int32_t x, int32_t y) const;

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint64_t allocated_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Where a decoder puts an image. The layer code hands decoders a target whose pixels point at
// its layer's buffer, and copies width, height and has_alpha back into the layer afterwards.
struct ImageTarget {
  int32_t width = 0;
  int32_t height = 0;
  PixelBuffer* pixels = nullptr;  // never null while a decoder runs
  bool has_alpha = false;         // the alpha channel carries information
};

// Gives the target a cleared width x height buffer and sets its size. A width over 8192 shows
// "ＣＧサイズが大きすぎます。X=%d, Y=%d" and reports 100010; a buffer that cannot be had reports
// 104030 with the file name, or 100010 when name is empty. False after a refusal; the buffer is
// then empty and the target's size is left as it was.
bool AllocatePixels(ImageTarget& target, int32_t width, int32_t height, std::string_view name,
                    PixelBuffer::Pixels pixels = PixelBuffer::Pixels::kCleared);

}  // namespace corvane::image
