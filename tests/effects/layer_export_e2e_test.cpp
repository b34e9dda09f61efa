// FILE's layer export through the image writers: a script exports a layer in each format and
// the files are read back with the decoders.
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"
#include "image/image_loader.h"
#include "resource/file_request.h"

namespace corvane::effects {
namespace {

using image::testing::Bytes;
using image::testing::Picture;
using image::testing::PngOf;

const Picture kSample{
    3, 2, {0xFF102030, 0x80405060, 0xFF708090, 0xFFA0B0C0, 0x40D0E0F0, 0xFF000000}};

// Reads the whole file; a file that cannot be opened yields an empty Bytes.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Decoded {
  // Starts at -1 so a decode that never ran cannot pass ASSERT_EQ(rc, 0).
  int rc = -1;
  image::PixelBuffer pixels;
  bool has_alpha = false;
};

// has_alpha is copied out of the target after DecodeImage has filled it in.
Decoded DecodeFile(const std::filesystem::path& path, uint8_t type) {
  Decoded d;
  image::ImageTarget target{0, 0, &d.pixels, false};
  d.rc = image::DecodeImage(type, ReadBytes(path), "export", target);
  d.has_alpha = target.has_alpha;
  return d;
}

TEST(LayerExportScripts, EachFormatIsWrittenAndReadsBack) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  std::string error;
  // Three exports give PATH="shot" with no extension, and the files read back are shot.bmp,
  // shot.png and shot.webp. The extension therefore comes from the format, and the export with no
  // format flag is read as PNG.
  ASSERT_TRUE(corvane::testing::AssembleScripts({{"main.qvs", R"(*SYSTEM_START
CG NAME="c" IMAGE="p.png" ORDER=1
FILE PATH="shot" LAYER="c" BMP=1
FILE PATH="shot" LAYER="c"
FILE PATH="shot.jpg" LAYER="c" JPEG=1 QUALITY=100
FILE PATH="shot" LAYER="c" WEBP=1 QUALITY=101
EXIT
)"}},
                                                "", dir, &error))
      << error;
  const Bytes png = PngOf(kSample, true);
  std::ofstream(std::filesystem::path(dir) / "p.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  e2e::GameRun run = e2e::RunGameFolder(dir, 30);
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  const std::filesystem::path folder(dir);
  const Decoded bmp = DecodeFile(folder / "shot.bmp", resource::kFileBmp);
  ASSERT_EQ(bmp.rc, 0);
  EXPECT_EQ(bmp.pixels.PixelAt(1, 0), 0xFF405060u);  // alpha dropped
  // A 54-byte BMP header, plus two rows of three 3-byte pixels, each row's 9 bytes padded to 12.
  EXPECT_EQ(ReadBytes(folder / "shot.bmp").size(), 54u + 2 * 12);
  const Decoded png_back = DecodeFile(folder / "shot.png", resource::kFilePng);
  ASSERT_EQ(png_back.rc, 0);
  EXPECT_TRUE(png_back.has_alpha);
  EXPECT_EQ(png_back.pixels.PixelAt(1, 0), 0x80405060u);
  const Decoded jpeg = DecodeFile(folder / "shot.jpg", resource::kFileJpeg);
  ASSERT_EQ(jpeg.rc, 0);
  EXPECT_EQ(jpeg.pixels.width(), 3);
  // JPEG carries no alpha, so the decoded pixel is opaque whatever the layer held.
  EXPECT_EQ(jpeg.pixels.PixelAt(1, 0) >> 24, 0xFFu);
  const Decoded webp = DecodeFile(folder / "shot.webp", resource::kFileWebp);
  ASSERT_EQ(webp.rc, 0);
  EXPECT_EQ(webp.pixels.PixelAt(1, 0), 0x80405060u);  // lossless keeps every byte
}

}  // namespace
}  // namespace corvane::effects
