// Whole games that draw: scripts load pictures into layers with blend modes, opacity, rules and
// colour adjustments, run headless, and the frame --screenshot writes is compared pixel for pixel
// with the formulas.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compose/blend_oracle.h"
#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"

namespace corvane::layer {
namespace {

using image::testing::Bytes;
using image::testing::Picture;
using image::testing::PngOf;

// The smallest screen a game may have; pictures sit in its top-left corner.
const std::string kSmallScreen = "width = 128\nheight = 16\n";

struct GameFile {
  std::string path;
  Bytes bytes;
};

// A decoded screenshot: 0xAARRGGBB pixels, and whether the file has an alpha channel.
struct Shot {
  bool read = false;
  bool has_alpha = false;
  Picture picture;
  uint32_t Colour(int32_t x, int32_t y) const { return picture.at(x, y) & 0xFFFFFF; }
};

Shot ReadShot(const std::string& path) {
  Shot shot;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
  shot.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) return shot;
  shot.picture = Picture{int32_t(image.width), int32_t(image.height), {}};
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    shot.picture.pixels.push_back(uint32_t(bgra[i]) | uint32_t(bgra[i + 1]) << 8 |
                                  uint32_t(bgra[i + 2]) << 16 | uint32_t(bgra[i + 3]) << 24);
  }
  shot.read = true;
  return shot;
}

struct ShotRun {
  e2e::GameRun run;
  Shot shot;
};

// Assembles the script with the project text, writes the files and runs a few frames with a
// screenshot.
ShotRun RunWithShot(const std::string& source, const std::vector<GameFile>& files,
                    const std::string& project, int64_t frames = 5) {
  ShotRun r;
  const std::string dir = e2e::FreshGameDirForThisTest();
  r.run.assembled = corvane::testing::AssembleScripts({{"main.qvs", source}}, project, dir,
                                                      &r.run.assembler_error);
  if (!r.run.assembled) return r;
  for (const GameFile& f : files) {
    const std::filesystem::path path = std::filesystem::path(dir) / f.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
  }
  const std::string shot = dir + "/shot.png";
  r.run = e2e::RunGameFolder(dir, frames, shot);
  r.run.assembled = true;
  r.shot = ReadShot(shot);
  return r;
}

int Channel(uint32_t pixel, int c) {
  return (pixel >> (8 * c)) & 0xFF;
}

// Every channel of a pixel through a per-channel rule.
template <class F>
uint32_t PerChannel(uint32_t s, uint32_t d, F f) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) out |= uint32_t(f(Channel(s, c), Channel(d, c))) << (8 * c);
  return out;
}

// Loading turns fully transparent pixels into transparent grey.
uint32_t AsLoaded(uint32_t pixel) {
  return (pixel >> 24) == 0 ? 0x00808080u : pixel;
}

// Background rows and source values chosen to reach the cases of the modes: zeros, 128, 255,
// the soft-light step at 32/33 and plain mixtures.
const uint32_t kBackground[4] = {0xFF0080FF, 0xFF2021C0, 0xFF7F8081, 0xFFFF0033};
const uint32_t kOpaqueSource[4] = {0xFF00FF80, 0xFFFFC07F, 0xFF1081F0, 0xFF80FF00};
const uint32_t kAlphaSource[4] = {0x00FF0000, 0x01FFFFFF, 0x80408020, 0xFE10E0B0};

Picture Column(const uint32_t (&values)[4]) {
  return Picture{1, 4, {values[0], values[1], values[2], values[3]}};
}

// 19 columns, one per mode; three bands of four rows: the opaque form at opacity 256, the
// opaque form at opacity 100, the alpha form at opacity 200.
TEST(ComposedFrames, EveryModeInEveryNonRuleFormMatchesTheFormulas) {
  Picture background{19, 12, {}};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 19; ++x) background.pixels.push_back(kBackground[y % 4]);
  }
  std::string script = "*SYSTEM_START\nCG NAME=\"bg\" IMAGE=\"cg\\\\bg.png\" ORDER=1\n";
  for (int mode = 0; mode < 19; ++mode) {
    const std::string m = std::to_string(mode);
    script += "CG NAME=\"o\" NUMBER=" + m + " IMAGE=\"cg\\\\op.png\" ORDER=2 X=" + m +
              " BLENDMODE=" + m + "\n";
    script += "CG NAME=\"f\" NUMBER=" + m + " IMAGE=\"cg\\\\op.png\" ORDER=2 X=" + m +
              " Y=4 OPACITY=100 BLENDMODE=" + m + "\n";
    script += "CG NAME=\"a\" NUMBER=" + m + " IMAGE=\"cg\\\\al.png\" ORDER=2 X=" + m +
              " Y=8 OPACITY=200 BLENDMODE=" + m + "\n";
  }
  script += "WAIT 1\nEXIT\n";
  const ShotRun r = RunWithShot(script,
                                {{"cg/bg.png", PngOf(background, false)},
                                 {"cg/op.png", PngOf(Column(kOpaqueSource), false)},
                                 {"cg/al.png", PngOf(Column(kAlphaSource), true)}},
                                kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  EXPECT_FALSE(r.shot.has_alpha);
  ASSERT_EQ(r.shot.picture.width, 128);
  for (int mode = 0; mode < 19; ++mode) {
    for (int y = 0; y < 4; ++y) {
      const uint32_t d = kBackground[y];
      const uint32_t full = PerChannel(kOpaqueSource[y], d, [&](int s, int dd) {
        return testing::OpaqueForm(mode, s, dd, 256);
      });
      const uint32_t faded = PerChannel(kOpaqueSource[y], d, [&](int s, int dd) {
        return testing::OpaqueForm(mode, s, dd, 100);
      });
      const uint32_t source = AsLoaded(kAlphaSource[y]);
      const uint32_t alpha = PerChannel(source, d, [&](int s, int dd) {
        return testing::AlphaForm(mode, s, dd, int(source >> 24), 200);
      });
      EXPECT_EQ(r.shot.Colour(mode, y), full) << "opaque, mode " << mode << ", row " << y;
      EXPECT_EQ(r.shot.Colour(mode, 4 + y), faded) << "opacity 100, mode " << mode << ", row " << y;
      EXPECT_EQ(r.shot.Colour(mode, 8 + y), alpha) << "alpha, mode " << mode << ", row " << y;
    }
  }
}

// A rule image of four greys; each row of the screen is one transition.
TEST(ComposedFrames, RuleTransitionsFollowTheWeightMap) {
  const Picture rule{4, 1, {0xFF00007E, 0xFF00007F, 0xFF000080, 0xFF0000FF}};
  const Picture white{4, 1, std::vector<uint32_t>(4, 0xFFFFFFFF)};
  const Picture half{4, 1, std::vector<uint32_t>(4, 0x7FFFFFFF)};
  const ShotRun r = RunWithShot(R"(*SYSTEM_START
CG NAME="rule" IMAGE="cg\\rule.png" ORDER=1 VISIBLE=0
CG NAME="hard" IMAGE="cg\\white.png" ORDER=2 RULELAYER="rule" RULEPROGRESS=128 RULESHARPNESS=256
CG NAME="fade" IMAGE="cg\\white.png" ORDER=2 Y=1 RULELAYER="rule" RULEPROGRESS=100
CG NAME="soft" IMAGE="cg\\half.png" ORDER=2 Y=2 RULELAYER="rule" RULEPROGRESS=100 RULESHARPNESS=2
CG NAME="done" IMAGE="cg\\white.png" ORDER=2 Y=3 RULELAYER="rule" RULEPROGRESS=256 OPACITY=128
WAIT 1
EXIT
)",
                                {{"cg/rule.png", PngOf(rule, false)},
                                 {"cg/white.png", PngOf(white, false)},
                                 {"cg/half.png", PngOf(half, true)}},
                                kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  for (int x = 0; x < 4; ++x) {
    const int i = Channel(rule.pixels[x], 0);
    // Hard edge at 256 - 128: only rule values from 128 on.
    EXPECT_EQ(r.shot.Colour(x, 0), i >= 128 ? 0xFFFFFFu : 0u) << x;
    // Sharpness 0: weight p + 1 = 101 everywhere over black.
    EXPECT_EQ(r.shot.Colour(x, 1), 0x646464u) << x;  // (255 x 101) >> 8 = 100
    // Sharpness 2 at p = 100, alpha 127 in mode 0: e = 100 x 1 + 100 + i - 256, and
    // W = w x sa (mode 0 weighs by the alpha itself, not alpha + 1).
    const int e = 100 * 1 + 100 + ((i * 2) >> 1) - 128 * 2;
    const int w = e < 256 ? e + 1 : 256;
    const int value = w <= 1 ? 0 : (255 * w * 127) >> 16;
    EXPECT_EQ(r.shot.Colour(x, 2), uint32_t(value) * 0x010101u) << x;
    // Progress 256: the ordinary opaque form at opacity 128.
    EXPECT_EQ(r.shot.Colour(x, 3), 0x7F7F7Fu) << x;
  }
}

TEST(ComposedFrames, ToneAndSaturationAreAppliedToTheDrawnPixels) {
  const Picture colour{2, 1, {0xFF3264C8, 0xFF3264C8}};
  const ShotRun r = RunWithShot(R"(*SYSTEM_START
CG NAME="grey" IMAGE="cg\\c.png" ORDER=1 SATURATION=0
CG NAME="toned" IMAGE="cg\\c.png" ORDER=1 X=1 TONE=0x40C080
WAIT 1
EXIT
)",
                                {{"cg/c.png", PngOf(colour, false)}}, kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  EXPECT_EQ(r.shot.Colour(0, 0), 0x747474u);  // (200 + 100 + 50) / 3
  // Red 50 at 0x40: 50 - (50 x 64 >> 7) = 25; green 100 at 0xC0: 100 + (155 x 64 >> 7) = 177;
  // blue 200 at 0x80 unchanged.
  EXPECT_EQ(r.shot.Colour(1, 0), 0x19B1C8u);
}

TEST(ComposedFrames, ARuleLayerOfAnotherSizeStopsTheRunAndTheLastFrameIsStillWritten) {
  const Picture one{1, 1, {0xFF0000FF}};
  const Picture two{2, 1, {0xFF000000, 0xFF000000}};
  const ShotRun r =
      RunWithShot(R"(*SYSTEM_START
CG NAME="blue" IMAGE="cg\\one.png" ORDER=1
CG NAME="rule" IMAGE="cg\\two.png" ORDER=0 VISIBLE=0
WAIT 1
CG NAME="wipe" IMAGE="cg\\one.png" ORDER=2 X=1 RULELAYER="rule" RULEPROGRESS=5
WAIT 1
EXIT
)",
                  {{"cg/one.png", PngOf(one, false)}, {"cg/two.png", PngOf(two, false)}},
                  kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 100310);
  EXPECT_NE(r.run.ErrorText().find("W0/wipe"), std::string::npos) << r.run.ErrorText();
  EXPECT_NE(r.run.ErrorText().find("W0/rule"), std::string::npos) << r.run.ErrorText();
  EXPECT_NE(r.run.ErrorText().find("(1 x 1)"), std::string::npos) << r.run.ErrorText();
  EXPECT_NE(r.run.ErrorText().find("(2 x 1)"), std::string::npos) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  EXPECT_EQ(r.shot.Colour(0, 0), 0x0000FFu);
}

// Rule names are looked up when the frame is drawn, against the layer path of that moment: "rule"
// finds the light rule of W0/g (not the dark W0/rule), "dim" the dark W0/g/dim (W0/dim does not
// exist, which would draw the layer whole).
TEST(ComposedFrames, RuleLayersAreFoundFromTheCurrentLayerPathWhenDrawn) {
  const Picture dark{1, 1, {0xFF000000}};
  const Picture light{1, 1, {0xFF0000FF}};
  const Picture white{1, 1, {0xFFFFFFFF}};
  const ShotRun r = RunWithShot(R"(*SYSTEM_START
CG NAME="rule" IMAGE="cg\\dark.png" ORDER=0 VISIBLE=0
CG NAME="g/" WIDTH=0 HEIGHT=0 ORDER=0
CG NAME="g/rule" IMAGE="cg\\light.png" ORDER=0 VISIBLE=0
CG NAME="g/dim" IMAGE="cg\\dark.png" ORDER=0 VISIBLE=0
CG NAME="a" IMAGE="cg\\white.png" ORDER=1 RULELAYER="rule" RULEPROGRESS=128 RULESHARPNESS=256
CG NAME="b" IMAGE="cg\\white.png" ORDER=1 X=1 RULELAYER="dim" RULEPROGRESS=128 RULESHARPNESS=256
LET VAR=sys_layer_path VALUE="W0/g"
WAIT 1
EXIT
)",
                                {{"cg/dark.png", PngOf(dark, false)},
                                 {"cg/light.png", PngOf(light, false)},
                                 {"cg/white.png", PngOf(white, false)}},
                                kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  EXPECT_EQ(r.shot.Colour(0, 0), 0xFFFFFFu);
  EXPECT_EQ(r.shot.Colour(1, 0), 0u);
}

// A 0 x 0 layer set groups without clipping: what changes inside it, and the group's own moves
// and visibility, reach the screen in the frame they happen (here always after a first frame
// that drew everything).
TEST(ComposedFrames, ChangesInsideAPureGroupAreShown) {
  struct Case {
    const char* what;
    const char* change;  // after the group and its layer were drawn once
    uint32_t at0, at1, at2;
  } cases[] = {
      {"a layer added", "CG NAME=\"g/b\" IMAGE=\"cg\\\\red.png\" ORDER=2 X=1\n", 0xFF, 0xFF0000, 0},
      {"the group hidden", "CG NAME=\"g/\" VISIBLE=0\n", 0, 0, 0},
      {"the group moved", "CG NAME=\"g/\" X=2\n", 0, 0, 0xFF},
  };
  const Picture blue{1, 1, {0xFF0000FF}};
  const Picture red{1, 1, {0xFFFF0000}};
  for (const Case& c : cases) {
    const ShotRun r =
        RunWithShot(std::string(R"(*SYSTEM_START
CG NAME="g/" WIDTH=0 HEIGHT=0 ORDER=1
CG NAME="g/a" IMAGE="cg\\blue.png" ORDER=1
WAIT 1
)") + c.change + "WAIT 1\nEXIT\n",
                    {{"cg/blue.png", PngOf(blue, false)}, {"cg/red.png", PngOf(red, false)}},
                    kSmallScreen);
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.ErrorId(), 0) << c.what << ": " << r.run.ErrorText();
    ASSERT_TRUE(r.shot.read) << c.what;
    EXPECT_EQ(r.shot.Colour(0, 0), c.at0) << c.what;
    EXPECT_EQ(r.shot.Colour(1, 0), c.at1) << c.what;
    EXPECT_EQ(r.shot.Colour(2, 0), c.at2) << c.what;
  }
}

TEST(ComposedFrames, AWindowWithoutATargetGivesABlackShotOfTheDesignSize) {
  const Picture one{1, 1, {0xFF0000FF}};
  const ShotRun r = RunWithShot(R"(*SYSTEM_START
CG NAME="blue" IMAGE="cg\\one.png" ORDER=1
WAIT 1
CGDEL NAME=":W0/"
WAIT 1
EXIT
)",
                                {{"cg/one.png", PngOf(one, false)}}, kSmallScreen);
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  ASSERT_TRUE(r.shot.read);
  EXPECT_EQ(r.shot.picture, (Picture{128, 16, std::vector<uint32_t>(128 * 16, 0xFF000000)}));
}

}  // namespace
}  // namespace corvane::layer
