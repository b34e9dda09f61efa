// WebP: lossless files decode exactly with alpha; anything but a RIFF "WEBP" container, or a
// bitstream that cannot be decoded, shows "File Check Error.".
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image_test_support.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

class WebpTest : public ImageTest {};

TEST_F(WebpTest, LosslessFilesDecodeExactlyWithAlpha) {
  Picture picture = Scene(23, 11, false);  // opaque, so no encoder may touch hidden colours
  ASSERT_EQ(Decode(resource::kFileWebp, WebpLosslessOf(picture)), 0);
  EXPECT_EQ(Decoded(), picture);
  EXPECT_TRUE(target_.has_alpha);
}

TEST_F(WebpTest, FilesThatAreNoWebpShowFileCheckError) {
  Bytes good = WebpLosslessOf(Scene(8, 8, false));
  auto edit = [](Bytes file, auto change) {
    change(file);
    return file;
  };
  const std::string check = "File Check Error.";
  ExpectRefusals(
      resource::kFileWebp,
      {
          {"no RIFF", edit(good, [](Bytes& f) { f[0] = 'X'; }), 0, check},
          {"no WEBP at 8", edit(good, [](Bytes& f) { f[9] = 'X'; }), 0, check},
          {"shorter than the container header", Bytes(good.begin(), good.begin() + 11), 0, check},
          {"bitstream cut", Bytes(good.begin(), good.begin() + 30), 0, check},
      });
}

}  // namespace
}  // namespace corvane::image::testing
