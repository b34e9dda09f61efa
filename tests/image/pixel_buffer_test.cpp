// Pixel buffers: the spare bytes, clearing on resize, and the refusals of AllocatePixels.
#include "image/pixel_buffer.h"

#include <gtest/gtest.h>

#include "runtime/diag.h"
#include "image_test_support.h"

namespace corvane::image::testing {
namespace {

TEST(PixelBufferTest, AllocationSizeCountsASpareRowAndFourBytesIn64Bits) {
  // 3 by 2 pixels are 24 bytes, plus one spare row of 12 bytes and 4 more: 40.
  EXPECT_EQ(PixelBuffer::AllocationSize(3, 2), 3u * 4 * 2 + 3 * 4 + 4);
  // Even 0 by 0 takes the 4 spare bytes.
  EXPECT_EQ(PixelBuffer::AllocationSize(0, 0), 4u);
  // 8192 x 2^31-1 pixels would wrap any 32-bit sum.
  EXPECT_EQ(PixelBuffer::AllocationSize(8192, INT32_MAX),
            uint64_t{8192} * 4 * INT32_MAX + 8192 * 4 + 4);
}

TEST(PixelBufferTest, ResizeClearsEveryByteAndKeepsNothing) {
  PixelBuffer buffer;
  ASSERT_TRUE(buffer.Resize(3, 2));
  // Fills the whole allocation, spare bytes included, so each Resize must visibly clear it.
  std::memset(buffer.data(), 0xAB, PixelBuffer::AllocationSize(3, 2));
  // The first two sizes hold the same pixel count in different shapes; the last changes the count.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{5, 1}}) {
    ASSERT_TRUE(buffer.Resize(w, h));
    EXPECT_EQ(buffer.width(), w);
    EXPECT_EQ(buffer.height(), h);
    EXPECT_EQ(buffer.stride(), size_t(w) * 4);
    for (uint64_t i = 0; i < PixelBuffer::AllocationSize(w, h); ++i) ASSERT_EQ(buffer.data()[i], 0);
    std::memset(buffer.data(), 0xCD, PixelBuffer::AllocationSize(w, h));
  }
  // A negative size fails and leaves the buffer empty: null data and width 0.
  EXPECT_FALSE(buffer.Resize(-1, 2));
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.width(), 0);
}

class AllocatePixelsTest : public ImageTest {};

TEST_F(AllocatePixelsTest, Width8192IsTheLimit) {
  ImageTarget target{0, 0, &buffer_, false};
  ASSERT_TRUE(AllocatePixels(target, 8192, 2, "wide"));
  EXPECT_EQ(target.width, 8192);
  EXPECT_EQ(target.height, 2);
  EXPECT_EQ(ErrorId(), 0);

  // One pixel past the width limit is refused with 100010 and a message box quoting both X and Y.
  EXPECT_FALSE(AllocatePixels(target, 8193, 7, "wide"));
  EXPECT_EQ(ErrorId(), 100010);
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("ＣＧサイズが大きすぎます。X=8193, Y=7")});
}

TEST_F(AllocatePixelsTest, ABufferThatCannotBeHadReportsTheFileOrPlainOutOfMemory) {
  struct Case {
    int32_t width, height;
    const char* name;
    int error_id;
  };
  // 8192 x 100000 pixels are over 3 GB, more than one buffer may take.
  for (const Case& c : {Case{8192, 100000, "tall.png", 104030}, Case{8192, 100000, "", 100010},
                        Case{4, -1, "negative.png", 104030}}) {
    SCOPED_TRACE(c.height);
    Forget();
    // The target starts at 5 by 6, so a failure can be seen to leave its size alone.
    ImageTarget target{5, 6, &buffer_, false};
    EXPECT_FALSE(AllocatePixels(target, c.width, c.height, c.name));
    EXPECT_EQ(ErrorId(), c.error_id);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(target.width, 5);  // the target keeps its size; the buffer is empty
    EXPECT_EQ(buffer_.data(), nullptr);
  }
}

}  // namespace
}  // namespace corvane::image::testing
