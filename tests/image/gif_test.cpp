// GIF: the first image drawn at its place on the logical screen, interlacing, transparency, a
// real LZW stream, and malformed files failing with 100215 (or their own id).
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

// Uses ImageTest's Decode, Decoded and ErrorId helpers over its target_.
class GifTest : public ImageTest {};

// Four entries allow indices 0 to 3; decoded pixels gain 0xFF alpha above these 0xRRGGBB colours.
const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};

// A linear congruential sequence whose top byte is reduced modulo colours, so the indices are
// repeatable; seed varies the data between frames.
std::vector<uint8_t> Indices(int count, int colours, int seed = 0) {
  std::vector<uint8_t> out;
  uint32_t r = 7u + seed;
  for (int i = 0; i < count; ++i) {
    r = r * 1664525u + 1013904223u;
    out.push_back(uint8_t((r >> 24) % colours));
  }
  return out;
}

// What the screen should hold: the frame's colours at its place, transparent (0) elsewhere.
Picture Expected(const GifDraft& d, const std::vector<uint32_t>& palette) {
  // The screen starts fully transparent, and only the first frame is drawn onto it.
  Picture p{d.width, d.height, std::vector<uint32_t>(size_t(d.width) * d.height, 0)};
  const GifFrame& f = d.frames[0];
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      int sx = f.left + x, sy = f.top + y;
      // Frame pixels beyond the screen are dropped: a 5 x 5 frame at (4, 2) on a 6 x 4 screen
      // leaves only 2 x 2 visible.
      if (sx >= d.width || sy >= d.height) continue;
      uint8_t index = f.indices[size_t(y) * f.width + x];
      bool clear = d.transparency && index == d.transparent_index;
      // For example, index 1 gives 0xFF000000 | 0x00FF00 = 0xFF00FF00, unless 1 is the transparent
      // index, in which case the pixel is 0.
      p.pixels[size_t(sy) * d.width + sx] = clear ? 0 : 0xFF000000u | palette[index];
    }
  }
  return p;
}

TEST_F(GifTest, TheFirstImageIsDrawnAtItsPlaceOnTheScreen) {
  struct Case {
    const char* what;
    GifDraft draft;
  };
  // Seeding with w + h gives frames of different sizes different indices.
  auto frame = [](uint16_t left, uint16_t top, uint16_t w, uint16_t h, bool interlaced = false) {
    return GifFrame{left, top, w, h, Indices(w * h, 4, w + h), interlaced, {}};
  };
  // Draft fields in order: screen width and height, palette, transparency, transparent index,
  // comment, application extension, frames, and trailer.
  std::vector<Case> cases = {
      {"whole screen", {6, 4, kPalette, false, 0, false, false, {frame(0, 0, 6, 4)}}},
      {"at top 10", {8, 20, kPalette, false, 0, false, false, {frame(3, 10, 4, 5)}}},
      {"interlaced", {5, 11, kPalette, false, 0, false, false, {frame(0, 0, 5, 11, true)}}},
      {"transparent index", {6, 4, kPalette, true, 2, false, false, {frame(1, 1, 5, 3)}}},
      {"past the screen's edges", {6, 4, kPalette, false, 0, false, false, {frame(4, 2, 5, 5)}}},
      {"extensions first", {3, 3, kPalette, true, 0, true, true, {frame(0, 0, 3, 3)}}},
      {"later images ignored",
       {4, 4, kPalette, false, 0, false, false, {frame(0, 0, 4, 4), frame(0, 0, 4, 4, true)}}},
      {"no trailer", {4, 2, kPalette, false, 0, false, false, {frame(0, 0, 4, 2)}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    ASSERT_EQ(Decode(resource::kFileGif, GifFile(c.draft)), 0);
    EXPECT_EQ(Decoded(), Expected(c.draft, kPalette));
    // has_alpha follows only the transparency extension: an opaque frame that leaves the screen
    // partly uncovered still reports no alpha.
    EXPECT_EQ(target_.has_alpha, c.draft.transparency);
    EXPECT_EQ(ErrorId(), 0);
  }
}

TEST_F(GifTest, AGifPlacedAtTop10StartsTenRowsDown) {
  // An 8 x 2 frame of index 1 (green) at top 10 covers rows 10 and 11 only.
  GifDraft d{8, 20, kPalette, false, 0, false, false, {{0, 10, 8, 2, std::vector<uint8_t>(16, 1)}}};
  ASSERT_EQ(Decode(resource::kFileGif, GifFile(d)), 0);
  Picture got = Decoded();
  EXPECT_EQ(got.at(0, 9), 0u);
  EXPECT_EQ(got.at(0, 10), 0xFF00FF00u);
  EXPECT_EQ(got.at(7, 11), 0xFF00FF00u);
  EXPECT_EQ(got.at(7, 12), 0u);
}

TEST_F(GifTest, ALocalColourTableWinsOverTheGlobalOne) {
  // Index 0 shows the local 0xABCDEF, not the global 0xFF0000.
  GifDraft d{2, 1,     kPalette, false,
             0, false, false,    {{0, 0, 2, 1, {0, 1}, false, {0xABCDEF, 0x010101}}}};
  ASSERT_EQ(Decode(resource::kFileGif, GifFile(d)), 0);
  EXPECT_EQ(Decoded().pixels, (std::vector<uint32_t>{0xFFABCDEF, 0xFF010101}));
}

TEST_F(GifTest, ALargeNoisyImageFillsTheCodeTableAndClearsIt) {
  std::vector<uint32_t> palette;
  // 256 colours need code size 8; 18,000 noisy indices add entries until the 4096-code table
  // fills, forcing the encoder's clear.
  for (uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x010101u ^ 0x00A050);
  GifDraft d{150, 120,   palette, false,
             0,   false, false,   {{0, 0, 150, 120, Indices(150 * 120, 256)}}};
  ASSERT_EQ(Decode(resource::kFileGif, GifFile(d)), 0);
  EXPECT_EQ(Decoded(), Expected(d, palette));
  // A flat image: long runs make the code that is being defined (the K-w-K-w-K case).
  d.frames[0].indices.assign(150 * 120, 7);
  ASSERT_EQ(Decode(resource::kFileGif, GifFile(d)), 0);
  EXPECT_EQ(Decoded(), Expected(d, palette));
}

TEST_F(GifTest, DataThatEndsEarlyLeavesTheRestTransparent) {
  GifDraft d{4, 4, kPalette, false, 0, false, false, {{0, 0, 4, 4, std::vector<uint8_t>(8, 3)}}};
  // The writer encodes only 2 rows (8 indices), and the descriptor is then patched to claim 4.
  d.frames[0].height = 2;
  Bytes file = GifFile(d);
  StoreU16(&file[13 + 12 + 7], 4);  // the descriptor claims 4 rows; the data has 2
  ASSERT_EQ(Decode(resource::kFileGif, file), 0);
  // Row 1 ends with decoded index 3, 0x123456 made opaque; row 2 was never in the data and stays
  // 0.
  EXPECT_EQ(Decoded().at(3, 1), 0xFF123456u);
  EXPECT_EQ(Decoded().at(0, 2), 0u);
}

TEST_F(GifTest, MalformedFilesFailWith100215) {
  GifDraft d{4, 4, kPalette, false, 0, false, false, {{0, 0, 4, 4, Indices(16, 4)}}};
  Bytes good = GifFile(d);
  const size_t image = 13 + 12;  // header, screen, 4-entry palette
  auto edit = [](Bytes file, auto change) {
    change(file);
    return file;
  };
  // Codes of width 9 (code size 8): a clear (256), then 300, which no table holds yet.
  Bytes bad_code = good;
  // Cuts just before the code-size byte, then appends code size 8, one 3-byte sub-block, its
  // terminator and the trailer.
  bad_code.resize(image + 10);
  bad_code.insert(bad_code.end(), {8, 3, 0x00, 0x59, 0x02, 0, 0x3B});
  ExpectRefusals(
      resource::kFileGif,
      {
          {"not a GIF", edit(good, [](Bytes& f) { f[3] = '7'; }), 100215, ""},
          {"cut in the screen descriptor", Bytes(good.begin(), good.begin() + 9), 100215, ""},
          {"palette cut", Bytes(good.begin(), good.begin() + 20), 100215, ""},
          {"unknown block", edit(good, [&](Bytes& f) { f[image] = 0x2A; }), 100215, ""},
          {"unknown extension",
           edit(good,
                [&](Bytes& f) {
                  // An extension label, placed before the image descriptor, that the decoder does
                  // not know.
                  f.insert(f.begin() + image, {0x21, 0x33, 0});
                }),
           100215, ""},
          {"code size 9", edit(good, [&](Bytes& f) { f[image + 10] = 9; }), 100215, ""},
          {"code size 1", edit(good, [&](Bytes& f) { f[image + 10] = 1; }), 100215, ""},
          {"a code not in the table", bad_code, 100215, ""},
          {"sub-block past the end", Bytes(good.begin(), good.begin() + image + 13), 100215, ""},
          {"no image", Bytes(good.begin(), good.begin() + image), 100215, ""},
          {"screen 8193 wide", edit(good, [](Bytes& f) { StoreU16(&f[6], 8193); }), 100091, ""},
          {"image 8193 high", edit(good, [&](Bytes& f) { StoreU16(&f[image + 7], 8193); }), 100091,
           ""},
      });
}

}  // namespace
}  // namespace corvane::image::testing
