// The pack builder's image side: converting pictures to engine images, and packing engine
// images under their source images' names.
#include "pack/engine_image_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/decoders.h"
#include "image_test_support.h"
#include "pack/pack_builder.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

// Both conversions checked here must match what the engine itself decodes: a direct load of each
// source, and a collected folder whose engine images take their sources' names.
class EngineImageToolTest : public ImageTest {};

TEST_F(EngineImageToolTest, EveryConvertibleFormatAndMethodGivesTheLoadedPixels) {
  // The PNG and the 32-bit BMP carry this 19 x 13 picture with alpha, the WebP gets an opaque
  // copy, and the JPEG is a flat 8 x 8 grey, so each source decoder is the reference once.
  Picture picture = Scene(19, 13, true);
  struct Source {
    const char* name;
    Bytes file;
  };
  const Source sources[] = {
      {"a.png", PngOf(picture, true)},
      {"a.bmp", BmpFile(19, 13, 32, picture.pixels)},
      {"a.webp", WebpLosslessOf(Scene(19, 13, false))},
      {"a.jpg", JpegFile(8, 8, 1, std::vector<uint8_t>(64, 77))},
  };
  for (const Source& source : sources) {
    // What the engine shows when it loads the source itself.
    ASSERT_EQ(
        DecodeImage(resource::TypeFromExtension(source.name), source.file, source.name, target_),
        0);
    // The reference is normalised here, before Decoded() copies it, so that it can equal what the
    // converted images decode to.
    NormaliseTransparentPixels(buffer_);
    Picture shown = Decoded();
    // Methods 0 to 3 are each converted from the same source, and every result must decode to the
    // same pixels as the direct load.
    for (uint32_t method = 0; method <= 3; ++method) {
      SCOPED_TRACE(::testing::Message() << source.name << " method " << method);
      Bytes engine_image;
      std::string error;
      ASSERT_TRUE(
          packtool::ConvertToEngineImage(source.file, source.name, method, &engine_image, &error))
          << error;
      // Decoding into target_ again replaces the reference, which is why shown was copied out
      // first.
      ASSERT_EQ(Decode(resource::kFileEngineImage, engine_image), 0);
      EXPECT_EQ(Decoded(), shown);
    }
  }
}

TEST_F(EngineImageToolTest, WhatCannotBeConvertedSaysWhy) {
  Bytes out;
  std::string error;
  // A GIF is refused, and the message must name the file.
  EXPECT_FALSE(packtool::ConvertToEngineImage(Bytes{'G', 'I', 'F'}, "anim.gif", 1, &out, &error));
  EXPECT_NE(error.find("anim.gif"), std::string::npos);
  // A single byte is not a PNG; the message must carry the decoder's id 100200.
  EXPECT_FALSE(packtool::ConvertToEngineImage(Bytes{'X'}, "bad.png", 1, &out, &error));
  EXPECT_NE(error.find("100200"), std::string::npos) << error;
  // Method 7 lies outside the 0 to 3 range accepted above, so even a valid PNG is refused.
  EXPECT_FALSE(
      packtool::ConvertToEngineImage(PngOf(Scene(2, 2, false), false), "a.png", 7, &out, &error));
}

TEST_F(EngineImageToolTest, PacksStoreEngineImagesUnderTheirSourcesNames) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(::testing::TempDir()) / "corvane_qcg_pack";
  // Removing leftovers from an earlier run keeps the entry count at exactly three.
  fs::remove_all(folder);
  fs::create_directories(folder / "cg");
  Bytes png = PngOf(Scene(4, 4, false), false);
  Bytes engine_image = EngineImageOf(Scene(4, 4, false), qcg::kMethodZlib);
  ASSERT_TRUE(packtool::WriteFile((folder / "cg" / "bg.png").string(), png));
  // The engine image differs from bg.png in case; the assertions below expect it to be stored
  // under the source's own name, so the match ignores case.
  ASSERT_TRUE(packtool::WriteFile((folder / "cg" / "BG.png.qcg").string(), engine_image));
  ASSERT_TRUE(packtool::WriteFile((folder / "other.qcg").string(), engine_image));
  ASSERT_TRUE(packtool::WriteFile((folder / "logo.png").string(), png));

  std::vector<resource::pack::PackInput> files;
  std::string error;
  ASSERT_TRUE(packtool::CollectFolder(folder.string(), &files, &error)) << error;
  // Four files give three entries: BG.png.qcg replaces cg/bg.png under the PNG's name with its own
  // bytes, other.qcg has no source and keeps its name, and logo.png stays a PNG; names use
  // backslashes.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "cg\\bg.png");
  EXPECT_EQ(files[0].type, resource::kFileEngineImage);
  EXPECT_EQ(files[0].data, engine_image);
  EXPECT_EQ(files[1].name, "logo.png");
  EXPECT_EQ(files[1].type, resource::kFilePng);
  EXPECT_EQ(files[2].name, "other.qcg");
  EXPECT_EQ(files[2].type, resource::kFileEngineImage);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvane::image::testing
