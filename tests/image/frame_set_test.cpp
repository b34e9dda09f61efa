// Frame-set files: the reader's checks, descrambling, frame clamping and decoding.
#include "image/frame_set.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "image_test_support.h"
#include "pack/frame_set_tool.h"

namespace corvane::image::testing {
namespace {

// A w x h JPEG whose samples are all `value` (three components, or one for a mask).
Bytes FlatJpeg(int w, int h, int components, uint8_t value) {
  // Quality 100 keeps the flat samples at or near value, which the clamping test relies on when it
  // compares mask alphas exactly.
  return JpegFile(w, h, components, std::vector<uint8_t>(size_t(w) * h * components, value), 100);
}

// Three signed header values are stored by BuildFrameSet and come back in FrameSet::values; the
// negative one checks that the sign survives.
const int32_t kValues[3] = {11, -22, 33};

// The two frames differ in size, 4 x 2 and 2 x 3, so switching frames forces a resize, and their
// masks, 0x40 and 0xC0, show which frame's alpha was applied.
Bytes TwoFrames(bool alpha) {
  std::vector<Bytes> colours = {FlatJpeg(4, 2, 3, 0x80), FlatJpeg(2, 3, 3, 0x20)};
  std::vector<Bytes> masks;
  if (alpha) masks = {FlatJpeg(4, 2, 1, 0x40), FlatJpeg(2, 3, 1, 0xC0)};
  return BuildFrameSet(colours, masks, kValues);
}

TEST(FrameSets, TheHeaderAndTablesAreRead) {
  FrameSet set;
  std::string why;
  const Bytes file = TwoFrames(true);
  ASSERT_TRUE(ParseFrameSet(file, &set, &why)) << why;
  EXPECT_EQ(set.count, 2u);
  EXPECT_EQ(set.alpha, 1u);
  EXPECT_EQ(std::vector<int32_t>(set.values, set.values + 3), std::vector<int32_t>({11, -22, 33}));
  // The stored bytes are scrambled; the parsed ones are plain JPEG again.
  EXPECT_NE(file[set.positions[0]], 0xFF);
  EXPECT_EQ(set.Colour(0)[0], 0xFF);
  EXPECT_EQ(set.Colour(0)[1], 0xD8);
  EXPECT_EQ(set.Alpha(1)[0], 0xFF);
}

TEST(FrameSets, IndicesAreClampedAndSizesFollowTheFrame) {
  FrameSet set;
  std::string why;
  ASSERT_TRUE(ParseFrameSet(TwoFrames(true), &set, &why)) << why;
  PixelBuffer pixels;
  // Indices are clamped: -5 gives frame 0 and 99 gives frame 1, the last. The cases run in order
  // on one buffer, so resized is true only when the size changes: empty to 4 x 2, 4 x 2 kept, then
  // 2 x 3, and 2 x 3 kept.
  struct Case {
    int64_t index;
    int32_t w, h;
    uint32_t alpha;
    bool resized;
  } cases[] = {{-5, 4, 2, 0x40, true},
               {0, 4, 2, 0x40, false},
               {1, 2, 3, 0xC0, true},
               {99, 2, 3, 0xC0, false}};
  for (const Case& c : cases) {
    bool resized = false;
    int32_t w = 0, h = 0;
    EXPECT_EQ(DecodeFrame(set, c.index, pixels, &resized, &w, &h), FrameStatus::kOk);
    EXPECT_EQ(pixels.width(), c.w) << c.index;
    EXPECT_EQ(pixels.height(), c.h) << c.index;
    EXPECT_EQ(resized, c.resized) << c.index;
    // The top byte of each pixel is its alpha, taken from the frame's mask.
    EXPECT_EQ(pixels.PixelAt(0, 0) >> 24, c.alpha) << c.index;
  }
  FrameSet opaque;
  ASSERT_TRUE(ParseFrameSet(TwoFrames(false), &opaque, &why)) << why;
  bool resized = false;
  int32_t w = 0, h = 0;
  ASSERT_EQ(DecodeFrame(opaque, 0, pixels, &resized, &w, &h), FrameStatus::kOk);
  // With no masks, alpha is 0xFF everywhere, here at (3, 1), the last pixel of the 4 x 2 frame.
  EXPECT_EQ(pixels.PixelAt(3, 1) >> 24, 0xFFu);
}

// Writes a 32-bit value into a built file.
void Poke(Bytes& file, size_t at, uint32_t v) {
  // memcpy writes in host byte order. The cases below assume a 32-byte header holding the frame
  // count at offset 8, with the tables from offset 32.
  std::memcpy(&file[at], &v, 4);
}

TEST(FrameSets, BadFilesAreRefused) {
  struct Case {
    const char* what;
    Bytes file;
  };
  std::vector<Case> cases;
  // One byte short of the 32-byte header.
  cases.push_back({"short header", Bytes(31, 0)});
  Bytes zero = TwoFrames(false);
  Poke(zero, 8, 0);
  cases.push_back({"count 0", zero});
  Bytes many = TwoFrames(false);
  // A count this large makes the tables claim far more bytes than the file holds.
  Poke(many, 8, 0x40000000);
  cases.push_back({"tables past the end", many});
  Bytes far = TwoFrames(false);
  // The first frame's position is moved near the top of the 32-bit range, past the end of the
  // file.
  Poke(far, 32, 0xFFFFFFF0);
  cases.push_back({"frame past the end", far});
  Bytes long_alpha = TwoFrames(true);
  Poke(long_alpha, 32 + 8 * 2 + 4, 0x7FFFFFFF);
  cases.push_back({"alpha past the end", long_alpha});
  for (const Case& c : cases) {
    FrameSet set;
    std::string why;
    EXPECT_FALSE(ParseFrameSet(c.file, &set, &why)) << c.what;
    // Each refusal must also leave a reason in why.
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(FrameSets, BadPicturesAreRefusedCleanly) {
  std::string why;
  PixelBuffer pixels;
  bool resized = false;
  int32_t w = 0, h = 0;
  FrameSet grey;
  ASSERT_TRUE(ParseFrameSet(BuildFrameSet({FlatJpeg(2, 2, 1, 9)}, {}, kValues), &grey, &why));
  // A one-component colour JPEG is refused as kBadColour before anything is written, so pixels
  // still has no data.
  EXPECT_EQ(DecodeFrame(grey, 0, pixels, &resized, &w, &h), FrameStatus::kBadColour);
  EXPECT_EQ(pixels.data(), nullptr);  // nothing changed
  FrameSet mismatched;
  ASSERT_TRUE(ParseFrameSet(BuildFrameSet({FlatJpeg(2, 2, 3, 9)}, {FlatJpeg(3, 2, 1, 9)}, kValues),
                            &mismatched, &why));
  // A 3 x 2 mask on a 2 x 2 frame gives kBadAlpha, but the colour frame has already been decoded
  // into pixels.
  EXPECT_EQ(DecodeFrame(mismatched, 0, pixels, &resized, &w, &h), FrameStatus::kBadAlpha);
  EXPECT_EQ(pixels.width(), 2);
  EXPECT_EQ(pixels.PixelAt(0, 0) >> 24, 0xFFu);  // the colours are shown opaque
  FrameSet garbage;
  // Forty bytes of 0x55 are not a JPEG once descrambled, so the colour decode fails.
  ASSERT_TRUE(ParseFrameSet(BuildFrameSet({Bytes(40, 0x55)}, {}, kValues), &garbage, &why));
  EXPECT_EQ(DecodeFrame(garbage, 0, pixels, &resized, &w, &h), FrameStatus::kBadColour);
}

TEST(FrameSets, ThePackToolBuildsSetsFromPictures) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("corvane_frameset_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Picture opaque{2, 1, {0xFF0000FF, 0xFF00FF00}};
  const Picture clear{
      3, 2, {0x80FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF}};
  const std::vector<std::pair<std::string, Bytes>> pictures = {{"a.png", PngOf(opaque, false)},
                                                               {"b.png", PngOf(clear, true)}};
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : pictures) {
    paths.push_back((dir / name).string());
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  corvane::testing::QuietHeadless quiet;
  packtool::FrameSetOptions options;
  // Only values[1] is set, and it must reach the built file unchanged.
  options.values[1] = 42;
  std::string error;
  const std::string out = (dir / "set.fs").string();
  ASSERT_TRUE(packtool::BuildFrameSetFile(paths, out, options, &error)) << error;
  std::ifstream in(out, std::ios::binary);
  FrameSet set;
  ASSERT_TRUE(ParseFrameSet(Bytes(std::istreambuf_iterator<char>(in), {}), &set, &error)) << error;
  EXPECT_EQ(set.count, 2u);
  EXPECT_EQ(set.alpha, 1u);  // one picture has transparency, so every frame gets a mask
  EXPECT_EQ(set.values[1], 42);
  PixelBuffer pixels;
  bool resized = false;
  int32_t w = 0, h = 0;
  // Frame 1 comes from b.png, the 3 x 2 picture whose first pixel has alpha 0x80.
  ASSERT_EQ(DecodeFrame(set, 1, pixels, &resized, &w, &h), FrameStatus::kOk);
  EXPECT_EQ(w, 3);
  // The mask is stored as a lossy JPEG, so the alpha is allowed to drift by up to 8.
  EXPECT_NEAR(int(pixels.PixelAt(0, 0) >> 24), 0x80, 8);
  // A missing picture fails the build, and the error must name the file.
  EXPECT_FALSE(packtool::BuildFrameSetFile({(dir / "none.png").string()}, out, options, &error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvane::image::testing
