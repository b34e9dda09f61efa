// BMP: every bit depth decodes to exact pixels, and malformed files give their ids.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

// The ImageTest helpers (Decode, Decoded, Forget, ExpectRefusals) used as they are.
class BmpTest : public ImageTest {};

const std::vector<uint32_t> kPalette = {0x102030, 0xFFEEDD, 0x00FF00, 0x123456,
                                        0xABCDEF, 0x0000FF, 0x808080, 0x010203};

// Values for a width x height picture at a bit depth: indices cycle through the palette (and
// past it, where the depth allows); colours vary per pixel.
std::vector<uint32_t> Values(int32_t width, int32_t height, uint16_t bits) {
  std::vector<uint32_t> v;
  for (int32_t i = 0; i < width * height; ++i) {
    if (bits <= 8) {
      v.push_back(uint32_t(i * 3 + i / width) % (1u << bits));
    } else {
      // Above 8 bits each pixel gets its own 24-bit colour; at 32 bits (i * 37) & 0xFF also fills
      // the top byte.
      uint32_t colour = 0x010203u * uint32_t(i + 1) ^ 0x5A3C0F;
      v.push_back(bits == 32 ? (uint32_t(i * 37) & 0xFF) << 24 | (colour & 0xFFFFFF)
                             : colour & 0xFFFFFF);
    }
  }
  return v;
}

uint32_t Expected(uint16_t bits, uint32_t value, const std::vector<uint32_t>& palette) {
  if (bits == 32) return value;
  if (bits == 24) return 0xFF000000u | value;
  // An index past a short palette, such as 7 with 5 entries at 4 bits, decodes as opaque black.
  return 0xFF000000u | (value < palette.size() ? palette[value] : 0);  // missing entries: black
}

TEST_F(BmpTest, EveryBitDepthDecodesTopRowFirst) {
  struct Case {
    uint16_t bits;
    size_t palette_entries;
  };
  // Widths 1..9 cover every row padding of every depth.
  for (Case c : {Case{1, 2}, Case{4, 8}, Case{4, 5}, Case{8, 8}, Case{24, 0}, Case{32, 0}}) {
    for (int32_t width = 1; width <= 9; ++width) {
      SCOPED_TRACE(::testing::Message() << c.bits << " bits, width " << width);
      // Clears the previous decode so that each width is checked on its own.
      Forget();
      std::vector<uint32_t> palette(kPalette.begin(), kPalette.begin() + c.palette_entries);
      std::vector<uint32_t> values = Values(width, 3, c.bits);
      ASSERT_EQ(Decode(resource::kFileBmp, BmpFile(width, 3, c.bits, values, palette)), 0);
      Picture got = Decoded();
      ASSERT_EQ(got.width, width);
      ASSERT_EQ(got.height, 3);
      for (int32_t i = 0; i < width * 3; ++i) {
        ASSERT_EQ(got.pixels[i], Expected(c.bits, values[i], palette)) << i;
      }
      EXPECT_EQ(target_.has_alpha, c.bits == 32);
    }
  }
}

TEST_F(BmpTest, APaletteOfZeroColoursUsedHasTwoToTheBitCountEntries) {
  std::vector<uint32_t> palette(kPalette.begin(), kPalette.begin() + 4);
  palette.resize(16, 0x777777);
  Bytes file = BmpFile(4, 1, 4, {0, 3, 9, 15}, palette);
  // Offset 46 is the BMP info header's colours-used field. With 0 the decoder reads 2^4 = 16
  // entries, so indices 9 and 15 reach the filled entries.
  StoreU32(&file[46], 0);
  ASSERT_EQ(Decode(resource::kFileBmp, file), 0);
  EXPECT_EQ(Decoded().pixels,
            (std::vector<uint32_t>{0xFF102030, 0xFF123456, 0xFF777777, 0xFF777777}));
}

TEST_F(BmpTest, ThirtyTwoBitBitFieldsKeepTheirBytes) {
  Bytes file = BmpFile(2, 1, 32, {0x80112233, 0x00445566});
  // Offset 30 is the compression field, set to 3 (bit fields); the 32-bit values, alpha included,
  // come out unchanged.
  StoreU32(&file[30], 3);
  ASSERT_EQ(Decode(resource::kFileBmp, file), 0);
  EXPECT_EQ(Decoded().pixels, (std::vector<uint32_t>{0x80112233, 0x00445566}));
}

TEST_F(BmpTest, MalformedFilesGiveTheirIds) {
  Bytes good = BmpFile(3, 2, 8, Values(3, 2, 8), kPalette);
  Bytes rgb = BmpFile(3, 2, 24, Values(3, 2, 24));
  // Takes the file by value, so each case edits its own copy and good stays intact.
  auto edit = [](Bytes file, auto change) {
    change(file);
    return file;
  };
  auto field32 = [&](const Bytes& base, size_t at, uint32_t v) {
    return edit(base, [&](Bytes& f) { StoreU32(&f[at], v); });
  };
  auto field16 = [&](const Bytes& base, size_t at, uint16_t v) {
    return edit(base, [&](Bytes& f) { StoreU16(&f[at], v); });
  };
  ExpectRefusals(
      resource::kFileBmp,
      {
          {"no BM", edit(good, [](Bytes& f) { f[1] = 'X'; }), 100070, ""},
          {"empty", Bytes{}, 100070, ""},
          {"headers cut", Bytes(good.begin(), good.begin() + 53), 100070, ""},
          {"pixel offset 10", field32(good, 10, 10), 100080, ""},
          {"pixel offset past the end", field32(good, 10, uint32_t(good.size() + 1)), 100080, ""},
          {"width 8193", field32(good, 18, 8193), 100091, ""},
          {"negative width", field32(good, 18, uint32_t(-3)), 100091, ""},
          {"height 8193", field32(good, 22, 8193), 100091, ""},
          {"top-down", field32(good, 22, uint32_t(-2)), 100092, ""},
          {"16 bits", field16(rgb, 28, 16), 100090, ""},
          {"2 bits", field16(good, 28, 2), 100090, ""},
          {"8-bit RLE", field32(good, 30, 1), 100090, ""},
          {"4-bit RLE", field32(field16(good, 28, 4), 30, 2), 100090, ""},
          {"24-bit with a compression", field32(rgb, 30, 4), 100090, ""},
          {"core header", field32(good, 14, 12), 100090, ""},
          {"pixels cut", Bytes(good.begin(), good.end() - 1), 100080, ""},
          {"palette past the end", field32(good, 14, 0x7FFFFFF0), 100080, ""},
      });
}

}  // namespace
}  // namespace corvane::image::testing
