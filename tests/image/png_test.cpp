// PNG: every colour type and bit depth becomes exact 8-bit B, G, R, A; opacity follows the
// colour type and the transparency chunk; damaged files give 100200.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

class PngTest : public ImageTest {};

// Transparency chunk and interlacing default to off.
struct PngCase {
  const char* what;
  int colour_type;
  int depth;
  bool transparency_chunk = false;
  bool interlaced = false;
};

// Samples per pixel; grey and palette pixels have one, a grey level or an index.
int Channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGBA:
      return 4;
    default:
      return 1;
  }
}

// Eight colours written as 0xRRGGBB; a palette case uses the first min(8, 2^depth) of them.
const std::vector<uint32_t> kPalette = {0x102030, 0x405060, 0x708090, 0xA0B0C0,
                                        0xD0E0F0, 0x010203, 0x040506, 0x070809};

// A draft whose samples are spread over the depth's range; pixel 0's value is the transparent
// one, so that the chunk matches at least one pixel.
PngDraft Draft(const PngCase& c) {
  // A width of 7 leaves a part-filled last byte in every row below depth 8.
  PngDraft d{7, 5, c.depth, c.colour_type};
  d.interlaced = c.interlaced;
  bool palette = c.colour_type == PNG_COLOR_TYPE_PALETTE;
  // Palette depth 1 gives 2 indices, 2 gives 4, 4 and 8 give 8; other types use the depth's full
  // range, for example 65536 at depth 16.
  int range = palette ? std::min<int>(kPalette.size(), 1 << c.depth) : 1 << c.depth;
  if (palette) d.palette.assign(kPalette.begin(), kPalette.begin() + range);
  uint32_t r = 99;
  for (int y = 0; y < d.height; ++y) {
    std::vector<int> row;
    for (int i = 0; i < d.width * Channels(c.colour_type); ++i) {
      // A fixed seed and linear congruential step give the same samples every run; (r >> 8) %
      // range keeps each one in range.
      r = r * 1103515245u + 12345u;
      row.push_back(int((r >> 8) % uint32_t(range)));
    }
    d.rows.push_back(row);
  }
  if (c.transparency_chunk) {
    if (palette) {
      // Index 0 is fully transparent and index 1 half transparent.
      d.palette_alpha = {0, 128};  // entries past these stay opaque
    } else {
      // The transparent colour is pixel 0's samples, so at least one pixel matches.
      d.transparent.assign(d.rows[0].begin(), d.rows[0].begin() + Channels(c.colour_type));
    }
  }
  return d;
}

// The 8-bit B, G, R, A pixel a decoder should give for one pixel's samples.
uint32_t Model(const PngDraft& d, const int* s) {
  // Depth 16 keeps the high byte (0xABCD gives 0xAB); below 8 the value is scaled to 255, so depth
  // 2 value 2 gives 2 * 255 / 3 = 170.
  auto to8 = [&](int v) -> uint32_t {
    if (d.depth == 16) return uint32_t(v) >> 8;
    if (d.depth < 8) return uint32_t(v * 255 / ((1 << d.depth) - 1));
    return uint32_t(v);
  };
  auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; };
  // A pixel matches only when a transparent colour exists and every one of its samples equals it.
  bool matches =
      !d.transparent.empty() && std::equal(d.transparent.begin(), d.transparent.end(), s);
  switch (d.colour_type) {
    case PNG_COLOR_TYPE_GRAY:
      return (matches ? 0u : 0xFF000000u) | rgb(to8(s[0]), to8(s[0]), to8(s[0]));
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return to8(s[1]) << 24 | rgb(to8(s[0]), to8(s[0]), to8(s[0]));
    case PNG_COLOR_TYPE_RGB:
      return (matches ? 0u : 0xFF000000u) | rgb(to8(s[0]), to8(s[1]), to8(s[2]));
    case PNG_COLOR_TYPE_RGBA:
      return to8(s[3]) << 24 | rgb(to8(s[0]), to8(s[1]), to8(s[2]));
    default: {
      // Indices past the palette alpha list are opaque.
      uint32_t alpha = size_t(s[0]) < d.palette_alpha.size() ? d.palette_alpha[s[0]] : 255;
      return alpha << 24 | d.palette[s[0]];
    }
  }
}

TEST_F(PngTest, EveryColourTypeAndDepthDecodesExactly) {
  const PngCase cases[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey 8 with tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 16 with tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
      {"RGB 8 with tRNS", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8},
      {"RGBA 16", PNG_COLOR_TYPE_RGBA, 16},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, true},
      {"interlaced RGBA 8", PNG_COLOR_TYPE_RGBA, 8, false, true},
      {"interlaced grey 2", PNG_COLOR_TYPE_GRAY, 2, false, true},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    PngDraft d = Draft(c);
    Bytes file = PngFile(d);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(Decode(resource::kFilePng, file), 0);
    Picture got = Decoded();
    ASSERT_EQ(got.width, d.width);
    ASSERT_EQ(got.height, d.height);
    int channels = Channels(c.colour_type);
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        // Each pixel's samples start at x * channels in its row.
        ASSERT_EQ(got.at(x, y), Model(d, &d.rows[y][x * channels])) << x << "," << y;
      }
    }
    // has_alpha is expected for types with an alpha channel and for any case with a transparency
    // chunk.
    bool alpha_type = (c.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    EXPECT_EQ(target_.has_alpha, alpha_type || c.transparency_chunk);
  }
}

TEST_F(PngTest, DamagedFilesGive100200AndOversizedOnes100091) {
  // The clean file every damaged case is made from by editing a copy.
  Bytes good = PngFile(Draft({"RGB 8", PNG_COLOR_TYPE_RGB, 8}));
  // One pixel over the 8192 width limit gives 100091 rather than the damage id.
  PngDraft wide{8193, 1, 1, PNG_COLOR_TYPE_GRAY, {std::vector<int>(8193, 1)}};
  auto edit = [](Bytes file, auto change) {
    change(file);
    return file;
  };
  ExpectRefusals(
      resource::kFilePng,
      {
          {"not a PNG", edit(good, [](Bytes& f) { f[1] = 'Q'; }), 100200, ""},
          {"empty", Bytes{}, 100200, ""},
          {"header's checksum wrong", edit(good, [](Bytes& f) { f[29] ^= 0xFF; }), 100200, ""},
          {"image data cut", Bytes(good.begin(), good.begin() + good.size() / 2), 100200, ""},
          {"image data damaged", edit(good, [](Bytes& f) { f[45] ^= 0x55; }), 100200, ""},
          {"8193 wide", PngFile(wide), 100091, ""},
      });
}

}  // namespace
}  // namespace corvane::image::testing
