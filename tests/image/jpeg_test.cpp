// JPEG: colour and greyscale pictures give libjpeg's own samples as B, G, R, A, and damaged
// files fail with 100210 through the front end, never ending the process.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

class JpegTest : public ImageTest {};

// libjpeg's samples of a file (R, G, B or grey), decoded here without the engine's code, as the
// pixels the engine should give.
Picture Reference(const Bytes& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  Picture p{int32_t(info.output_width), int32_t(info.output_height), {}};
  std::vector<uint8_t> row(size_t(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (uint32_t x = 0; x < info.output_width; ++x) {
      const uint8_t* s = &row[x * info.output_components];
      uint32_t r = s[0], g = info.output_components == 3 ? s[1] : s[0],
               b = info.output_components == 3 ? s[2] : s[0];
      p.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return p;
}

std::vector<uint8_t> Samples(int count) {
  std::vector<uint8_t> s;
  for (int i = 0; i < count; ++i) s.push_back(uint8_t(i * 7 + (i / 13) * 31));
  return s;
}

TEST_F(JpegTest, ColourAndGreyGiveTheLibrarysSamplesOpaque) {
  struct Case {
    int width, height, components;
  };
  for (Case c : {Case{17, 9, 3}, Case{17, 9, 1}, Case{1, 1, 3}, Case{64, 3, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.components << " components " << c.width);
    Forget();
    Bytes file =
        JpegFile(c.width, c.height, c.components, Samples(c.width * c.height * c.components));
    ASSERT_EQ(Decode(resource::kFileJpeg, file), 0);
    EXPECT_EQ(Decoded(), Reference(file));
    EXPECT_FALSE(target_.has_alpha);
  }
}

TEST_F(JpegTest, DamagedFilesFailWith100210) {
  Bytes good = JpegFile(16, 16, 3, Samples(16 * 16 * 3));
  Bytes wide = JpegFile(8193, 1, 1, Samples(8193));
  ExpectRefusals(resource::kFileJpeg,
                 {
                     {"not a JPEG", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, 100210, ""},
                     {"empty", Bytes{}, 100210, ""},
                     {"cut in the header", Bytes(good.begin(), good.begin() + 100), 100210, ""},
                     {"8193 wide", wide, 100091, ""},
                 });
}

}  // namespace
}  // namespace corvane::image::testing
