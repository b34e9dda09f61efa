// The image writers: files written through the crash-safe path and read back with the decoders.
#include "image/image_writers.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

namespace fs = std::filesystem;

// Copies the picture's B, G, R, A bytes into a new buffer sized width by height; if Resize fails,
// the test fails instead of the copy writing past the buffer.
PixelBuffer BufferOf(const Picture& p) {
  PixelBuffer b;
  EXPECT_TRUE(b.Resize(p.width, p.height));
  const Bytes bytes = BgraBytes(p);
  std::copy(bytes.begin(), bytes.end(), b.data());
  return b;
}

// Reads the whole file; a file that cannot be opened gives empty bytes.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class ImageWriterTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // The folder name holds the process id and the test's name, so separate runs and tests never
    // share files; remove_all first clears anything an earlier crashed run left behind.
    dir_ = fs::temp_directory_path() /
           ("corvane_writers_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ImageTest::TearDown();
  }

  // Decodes a written file, with the decoder of its type.
  Picture ReadBack(const fs::path& path, uint8_t type, bool* has_alpha = nullptr) {
    // Decodes through the fixture's Decode, which replaces target_, so has_alpha is read before
    // the next call.
    EXPECT_EQ(Decode(type, ReadBytes(path)), 0) << path;
    if (has_alpha) *has_alpha = target_.has_alpha;
    return Decoded();
  }

  fs::path dir_;
};

// Three pixels wide, so that BMP rows carry padding; one transparent and one half-transparent
// pixel, so that alpha handling shows.
const Picture kPicture{
    3, 2, {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000}};

// Sets the alpha byte to 0xFF, giving the pixel a writer without alpha should return.
uint32_t Opaque(uint32_t p) {
  return p | 0xFF000000u;
}

TEST_F(ImageWriterTest, BmpIsBottomUpWithPaddedRowsAndNoAlpha) {
  const fs::path path = dir_ / "a.bmp";
  ASSERT_EQ(WriteBmp(BufferOf(kPicture), path.string()), 0);
  const Bytes file = ReadBytes(path);
  // 54 header bytes plus 2 rows, each 3 pixels of 3 bytes (9) padded to the next multiple of 4
  // (12): 78 bytes.
  ASSERT_EQ(file.size(), 54u + 2 * 12);  // rows of 9 data bytes and 3 padding bytes
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // The size field, the 54-byte pixel offset, the 40-byte info header and 24 bits per pixel.
  EXPECT_EQ(LoadU32(&file[2]), 54u + 24);
  EXPECT_EQ(LoadU32(&file[10]), 54u);
  EXPECT_EQ(LoadU32(&file[14]), 40u);
  EXPECT_EQ(int32_t(LoadU32(&file[22])), 2);  // positive height: bottom-up
  EXPECT_EQ(file[28], 24);
  // The first stored row is the bottom one: A0 B0 C0 -> bytes C0 B0 A0.
  EXPECT_EQ(file[54], 0xC0);
  // Pixel 0xFFA0B0C0 is stored as B, G, R, so C0 sits at 54, B0 at 55 and A0 at 56.
  EXPECT_EQ(file[56], 0xA0);
  // The bottom row's 9 data bytes end at 62, so 63 to 65 are its padding.
  EXPECT_EQ(file[63], 0);  // padding
  EXPECT_EQ(file[64], 0);
  EXPECT_EQ(file[65], 0);
  // Reading back gives alpha 0xFF for every pixel, even the one written with alpha 0.
  Picture opaque = kPicture;
  for (uint32_t& p : opaque.pixels) p = Opaque(p);
  EXPECT_EQ(ReadBack(path, resource::kFileBmp), opaque);
}

TEST_F(ImageWriterTest, PngKeepsAlphaOnlyWhenTheLayerHasIt) {
  // The lowest and highest compression levels must both round-trip.
  for (int level : {0, 9}) {
    const fs::path with = dir_ / ("with" + std::to_string(level) + ".png");
    const fs::path without = dir_ / ("without" + std::to_string(level) + ".png");
    ASSERT_EQ(WritePng(BufferOf(kPicture), true, with.string(), "with", level), 0);
    ASSERT_EQ(WritePng(BufferOf(kPicture), false, without.string(), "without", level), 0);
    bool has_alpha = false;
    // The half-transparent pixel 0x80405060 comes back exactly when alpha is written; without
    // alpha its colour stays and its alpha becomes 0xFF.
    EXPECT_EQ(ReadBack(with, resource::kFilePng, &has_alpha).pixels[1], kPicture.pixels[1]);
    EXPECT_TRUE(has_alpha);
    EXPECT_EQ(ReadBack(without, resource::kFilePng, &has_alpha).pixels[1],
              Opaque(kPicture.pixels[1]));
    EXPECT_FALSE(has_alpha);
  }
}

TEST_F(ImageWriterTest, JpegDropsAlphaAndKeepsColoursClose) {
  // One flat 8 by 8 colour block keeps the lossy error within 2 per channel; the source alpha 0x40
  // is dropped.
  const Picture flat{8, 8, std::vector<uint32_t>(64, 0x40804020)};
  const fs::path path = dir_ / "a.jpg";
  ASSERT_EQ(WriteJpeg(BufferOf(flat), path.string(), 100), 0);
  const Picture back = ReadBack(path, resource::kFileJpeg);
  ASSERT_EQ(back.width, 8);
  for (int c = 0; c < 3; ++c) {
    // c = 0, 1, 2 picks blue, green and red from the low three bytes.
    EXPECT_NEAR(int((back.pixels[0] >> (8 * c)) & 0xFF), int((0x804020 >> (8 * c)) & 0xFF), 2);
  }
  EXPECT_EQ(back.pixels[0] >> 24, 0xFFu);
}

TEST_F(ImageWriterTest, WebpKeepsAlphaAndLosslessIsExact) {
  const fs::path path = dir_ / "a.webp";
  // Quality 101 is the lossless setting here: pixels 0 and 1, including the 0x80 alpha, come back
  // unchanged; quality 0 is only checked to decode at full width.
  ASSERT_EQ(WriteWebp(BufferOf(kPicture), path.string(), "a", 101), 0);
  bool has_alpha = false;
  const Picture back = ReadBack(path, resource::kFileWebp, &has_alpha);
  EXPECT_TRUE(has_alpha);
  EXPECT_EQ(back.pixels[0], kPicture.pixels[0]);
  EXPECT_EQ(back.pixels[1], kPicture.pixels[1]);
  const fs::path lossy = dir_ / "b.webp";
  ASSERT_EQ(WriteWebp(BufferOf(kPicture), lossy.string(), "b", 0), 0);
  EXPECT_EQ(ReadBack(lossy, resource::kFileWebp).width, 3);
}

TEST_F(ImageWriterTest, FailuresShowTheirMessagesAndKeepTheOldFile) {
  // Writing fails because these folders do not exist.
  const fs::path missing = dir_ / "no" / "such" / "folder" / "a";
  const PixelBuffer pixels = BufferOf(kPicture);
  EXPECT_EQ(WriteBmp(pixels, missing.string() + ".bmp"), -1);
  EXPECT_EQ(WritePng(pixels, true, missing.string() + ".png", "a.png", 5), -1);
  EXPECT_EQ(WriteJpeg(pixels, missing.string() + ".jpg", 90), -1);
  EXPECT_EQ(WriteWebp(pixels, missing.string() + ".webp", "a.webp", 90), -1);
  // BMP and JPEG failures show the bare text; PNG and WebP prefix their command and add the name
  // passed as the fourth argument after a blank line.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "File Create Error.", "[SavePNG] File Create Error.\r\n\r\na.png",
                            "File Create Error.", "[SaveWEBP] File Create Error.\r\n\r\na.webp"}));
  EXPECT_EQ(ErrorId(), 0);  // no script error: FILE ends with -1 instead
  // An empty picture cannot be encoded; the file that was there stays.
  const fs::path kept = dir_ / "kept.png";
  std::ofstream(kept) << "old";
  // An empty buffer cannot be encoded, so the write fails and the file keeps its old bytes.
  EXPECT_NE(WritePng(PixelBuffer(), false, kept.string(), "kept.png", 5), 0);
  EXPECT_EQ(ReadBytes(kept), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace corvane::image::testing
