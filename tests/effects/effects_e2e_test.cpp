// CGEFFECT in compiled scripts, run headless: each case loads a small picture into a layer,
// runs one operation, and reads the resulting layer's size and every pixel back through CGINFO.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"

namespace corvane::effects {
namespace {

using image::testing::Bytes;
using image::testing::Picture;
using image::testing::PngOf;
using nlohmann::json;

// A 3 x 2 picture with alpha (no pixel fully transparent, so loading keeps every colour).
const Picture kSample{
    3, 2, {0xFF102030, 0x80405060, 0xFF708090, 0xFFA0B0C0, 0x40D0E0F0, 0xFF000000}};

// Assembles the script into a fresh game folder first and returns at once if that fails, leaving
// run.assembled false and the assembler error for the caller's ASSERT. Only then is the sample
// written beside the scripts as p.png, so each CG IMAGE="p.png" finds it when the folder runs.
e2e::GameRun RunWithSample(const std::string& source) {
  e2e::GameRun run;
  const std::string dir = e2e::FreshGameDirForThisTest();
  run.assembled =
      corvane::testing::AssembleScripts({{"main.qvs", source}}, "", dir, &run.assembler_error);
  if (!run.assembled) return run;
  const Bytes png = PngOf(kSample, true);
  std::ofstream(std::filesystem::path(dir) / "p.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return e2e::RunGameFolder(dir, 30);
}

// What a layer holds after a case: width, height, then every pixel as CGINFO gives it (a signed
// 32-bit 0xAARRGGBB).
json Expected(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  // Width and height come first, then each pixel cast to int32_t, so an opaque pixel turns
  // negative: 0xFF000000 becomes -16777216, the figure the text case below compares against.
  json out = json::array({w, h});
  for (uint32_t p : pixels) out.push_back(static_cast<int32_t>(p));
  return out;
}

// Script lines that read a layer of at most 4 x 3 pixels into array `var`.
std::string DumpLayer(const std::string& layer, const std::string& var, int32_t w, int32_t h) {
  // Pixels are laid out row by row. Slots 0 and 1 take WIDTH and HEIGHT, and pixel i goes to slot
  // i + 2 from x = i % w, y = i / w; for w = 3, i = 4 reads (1, 1) into slot 6. A full 4 x 3 layer
  // fills 14 slots, the size of each r array.
  std::string s = "CGINFO NAME=\"" + layer + "\" RESULT=" + var + "[0] WIDTH=1\n";
  s += "CGINFO NAME=\"" + layer + "\" RESULT=" + var + "[1] HEIGHT=1\n";
  for (int32_t i = 0; i < w * h; ++i) {
    s += "CGINFO NAME=\"" + layer + "\" RESULT=" + var + "[" + std::to_string(i + 2) +
         "] WINDOWPIXEL=1 POINTX=" + std::to_string(i % w) + " POINTY=" + std::to_string(i / w) +
         "\n";
  }
  return s;
}

// Holds one CGEFFECT run and the layer it should leave. w, h and pixels are read from the
// destination d<i> when with_dest is set, and from the source c<i> otherwise.
struct EffectCase {
  const char* what;
  const char* arguments;  // the CGEFFECT arguments after NAME (and DEST, when dest is set)
  bool with_dest;
  int32_t w, h;
  std::vector<uint32_t> pixels;
};

// Keeps the alpha byte and inverts the three colour bytes: 0x80405060 becomes 0x80BFAF9F.
uint32_t Negated(uint32_t p) {
  return (p & 0xFF000000u) | (~p & 0xFFFFFF);
}

TEST(EffectScripts, OperationsFollowTheDestinationRule) {
  const std::vector<uint32_t>& s = kSample.pixels;
  // The expected values follow from the sample's 3 x 2 layout. LEFT=1 RIGHT=3 BOTTOM=1 keeps s[1]
  // and s[2]. In the fine case, 199 hundredths start at column 1 and TOPFINE=100 at row 1, giving
  // s[4] and s[5]. MARGIN adds one column on the left and one row below, so 3 x 2 becomes 4 x 3.
  // Scaling doubles each pixel of its 2 x 1 rectangle. TRANSFORM's 2 x 3 result, first row s[3]
  // s[0], is a quarter turn clockwise.
  const EffectCase cases[] = {
      {"negative over the whole layer",
       "NEGATIVE=1 LEVEL=1",
       false,
       3,
       2,
       {Negated(s[0]), Negated(s[1]), Negated(s[2]), Negated(s[3]), Negated(s[4]), Negated(s[5])}},
      {"a rectangle crops the layer",
       "BRIGHTNESS=1 LEVEL=128 LEFT=1 RIGHT=3 BOTTOM=1",
       false,
       2,
       1,
       {s[1], s[2]}},
      {"fine rectangle in 1/100 pixel",
       "NEGATIVE=1 LEFTFINE=199 TOPFINE=100 RIGHTFINE=300",
       false,
       2,
       1,
       {Negated(s[4]), Negated(s[5])}},
      // 0x10 + 0x20 + 0x30 < 3 x 0x80 <= 0xA0 + 0xB0 + 0xC0.
      {"threshold works in place",
       "THRESHOLD=1 LEVEL=128 RIGHT=1",
       false,
       3,
       2,
       {0xFF000000, s[1], s[2], 0xFFFFFFFF, s[4], s[5]}},
      {"fills work in place",
       "FILLALPHA=1 LEVEL=0 RIGHT=1 BOTTOM=1",
       false,
       3,
       2,
       {s[0] & 0xFFFFFF, s[1], s[2], s[3], s[4], s[5]}},
      {"with a destination the result replaces its image",
       "FLIPH=1 LEVEL=1",
       true,
       3,
       2,
       {s[2], s[1], s[0], s[5], s[4], s[3]}},
      {"in-place operations also go to the destination",
       "FILL=1 LEVEL=0x123456 BOTTOM=1",
       true,
       3,
       1,
       {0xFF123456, 0xFF123456, 0xFF123456}},
      {"margins add transparent grey",
       "MARGIN=1 LEFT=1 TOP=0 RIGHT=0 BOTTOM=1",
       false,
       4,
       3,
       {0x00808080, s[0], s[1], s[2], 0x00808080, s[3], s[4], s[5], 0x00808080, 0x00808080,
        0x00808080, 0x00808080}},
      {"negative margins cut",
       "MARGIN=1 VALUE=-1 LEFT=0 RIGHT=0 TOP=0",
       false,
       3,
       1,
       {s[0], s[1], s[2]}},
      {"nearest scaling",
       "SCALE=1 WIDTH=4 HEIGHT=1 BOTTOM=1 RIGHT=2",
       false,
       4,
       1,
       {s[0], s[0], s[1], s[1]}},
      {"copy into the destination", "COPY=1 LEFT=2", true, 1, 2, {s[2], s[5]}},
      {"vertical flip", "FLIPV=1", false, 3, 2, {s[3], s[4], s[5], s[0], s[1], s[2]}},
      {"crop to the visible pixels",
       "CROP=1 LEVEL=15 VALUE=0x80 RIGHT=2",
       false,
       1,
       2,
       {s[0], s[3]}},
      {"transform turns the layer",
       "TRANSFORM=1",
       false,
       2,
       3,
       {s[3], s[0], s[4], s[1], s[5], s[2]}},
  };
  // The results are read back as variable 1000 for src and 1001 + i for r<i>, so this declaration
  // order ties each case to its slot. src needs 8 ints for one 3 x 2 dump.
  std::string source = "global int src[8]\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    source += "global int r" + std::to_string(i) + "[14]\n";
  source += "*SYSTEM_START\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    // Each case loads its own layer c<i> from p.png, so no case sees another's result. d<i> is not
    // made by CG; it is read only after CGEFFECT has written it.
    source += "CG NAME=\"c" + n + "\" IMAGE=\"p.png\" ORDER=1\n";
    source += "CGEFFECT NAME=\"c" + n + "\"" + (cases[i].with_dest ? " DEST=\"d" + n + "\"" : "") +
              " " + cases[i].arguments + "\n";
    source += DumpLayer(cases[i].with_dest ? "d" + n : "c" + n, "r" + n, cases[i].w, cases[i].h);
  }
  // A source with a destination stays as it was.
  source += DumpLayer("c5", "src", 3, 2) + "EXIT\n";
  e2e::GameRun run = RunWithSample(source);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const EffectCase& c = cases[i];
    json got = run.Var(std::to_string(1001 + i));
    // Each r array has 14 slots but a case fills only 2 + w * h of them, so the unused tail is
    // dropped before comparing; the 3 x 1 fill case keeps the first 5.
    got.erase(got.begin() + 2 + c.w * c.h, got.end());
    EXPECT_EQ(got, Expected(c.w, c.h, c.pixels)) << c.what;
  }
  // c5 was the source of the FLIPH case with a destination, so it must still read as the unflipped
  // sample.
  EXPECT_EQ(run.Var("1000"), Expected(3, 2, s));
}

TEST(EffectScripts, ErrorsNameTheCommandAndArgument) {
  // Each case runs in a fresh game with picture layer a and an empty 2 x 2 set s/, so a case can
  // name a set. The expected text W0/s for DEST="s/" shows the set reported by its path against
  // W0, without the final slash.
  const e2e::ErrorCase cases[] = {
      {"level out of range", "CGEFFECT NAME=\"a\" BRIGHTNESS=1 LEVEL=257", 101000, "LEVEL"},
      {"crop level", "CGEFFECT NAME=\"a\" CROP=1 LEVEL=16", 101000, "16"},
      {"font slot", "CGEFFECT NAME=\"a\" FONTSLOT=8 DRAWTEXT=1 TEXT=\"x\"", 101000, "FONTSLOT"},
      {"transform with a rectangle", "CGEFFECT NAME=\"a\" TRANSFORM=1 LEFT=0", 101282, "TRANSFORM"},
      {"mosaic with a rectangle", "CGEFFECT NAME=\"a\" MOSAIC=1 LEVEL=2 TOP=1", 101283, "MOSAIC"},
      {"scatter with a rectangle", "CGEFFECT NAME=\"a\" SCATTER=1 RIGHTFINE=100", 101284,
       "SCATTER"},
      {"a layer set as destination", "CGEFFECT NAME=\"a\" DEST=\"s/\" COPY=1", 101291, "W0/s"},
      {"copy without a destination", "CGEFFECT NAME=\"a\" COPYALL=1", 101296, "COPYALL"},
      {"swap without a destination", "CGEFFECT NAME=\"a\" SWAP=1", 101297, "SWAP"},
      {"swap of a layer with itself", "CGEFFECT NAME=\"a\" DEST=\"a\" SWAPALL=1", 101297,
       "SWAPALL"},
      {"swap with a rectangle", "CGEFFECT NAME=\"a\" DEST=\"b\" SWAP=1 LEFT=1", 101297, "SWAP"},
      {"swap of a layer set", "CGEFFECT NAME=\"s/\" DEST=\"a\" SWAP=1", 101297, "SWAP"},
      {"output size in 1/100 pixel", "CGEFFECT NAME=\"a\" SCALE=1 WIDTHFINE=99", 101000,
       "WIDTHFINE"},
      {"output size in pixels", "CGEFFECT NAME=\"a\" SCALE=1 WIDTH=8193", 101000, "WIDTH"},
      {"renderer selectors", "CGEFFECT NAME=\"a\" RENDER=1", 900090, "CGEFFECT"},
  };
  for (const e2e::ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::GameRun run = RunWithSample(std::string("*SYSTEM_START\n") +
                                     "CG NAME=\"a\" IMAGE=\"p.png\" ORDER=1\n"
                                     "CG NAME=\"s/\" WIDTH=2 HEIGHT=2 ORDER=2\n" +
                                     c.body + "\nEXIT\n");
    e2e::ExpectStoppedWith(run, c);
  }
}

TEST(EffectScripts, SwapsExchangeWhatTheNamesShow) {
  // After SWAP the widths trade, a reading 1 as b's empty image did, while each name keeps its
  // opacity. SWAPALL trades the images back to widths 3 and 1 and moves the opacity too, so a then
  // reads 200 and b reads 100.
  e2e::GameRun run = RunWithSample(R"(global int v[8]
*SYSTEM_START
CG NAME="a" IMAGE="p.png" ORDER=1 OPACITY=100
CG NAME="b" IMAGE="" ORDER=2 OPACITY=200
CGEFFECT NAME="a" DEST="b" SWAP=1
CGINFO NAME="a" RESULT=v[0] WIDTH=1
CGINFO NAME="b" RESULT=v[1] WIDTH=1
CGINFO NAME="a" RESULT=v[2] OPACITY=1
CGINFO NAME="b" RESULT=v[3] OPACITY=1
CGEFFECT NAME="a" DEST="b" SWAPALL=1
CGINFO NAME="a" RESULT=v[4] WIDTH=1
CGINFO NAME="b" RESULT=v[5] WIDTH=1
CGINFO NAME="a" RESULT=v[6] OPACITY=1
CGINFO NAME="b" RESULT=v[7] OPACITY=1
EXIT
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // SWAP leaves opacity with the name; SWAPALL takes it along.
  EXPECT_EQ(run.Var("1000"), json({1, 3, 100, 200, 3, 1, 200, 100}));
}

TEST(EffectScripts, ALayerSetIsComposedBeforeItIsRead) {
  e2e::GameRun run = RunWithSample(R"(global int v[4]
*SYSTEM_START
CG NAME="set/" WIDTH=2 HEIGHT=1 ORDER=5
CG NAME="set/x" IMAGE="p.png" ORDER=1
CGEFFECT NAME="set/" DEST="copy" COPYALL=1
CGINFO NAME="copy" RESULT=v[0] WIDTH=1
CGINFO NAME="copy" RESULT=v[1] HEIGHT=1
CGINFO NAME="copy" RESULT=v[2] PIXELCOLOUR=1 POINTX=0 POINTY=0
CGINFO NAME="copy" RESULT=v[3] X=1
EXIT
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The set is 2 x 1 while its child is 3 x 2, so the copy takes the set's size. The top-left
  // PIXELCOLOUR is the sample's first pixel without its alpha byte, 0x102030, and the copy's X
  // reads 0.
  EXPECT_EQ(run.Var("1000"), json({2, 1, 0x102030, 0}));
}

TEST(EffectScripts, PastesBlendOntoTheDestinationAtAPosition) {
  // over is negated in place first, so a pasted pixel differs from what under already holds at the
  // same spot; (0, 0) is read once after each paste.
  e2e::GameRun run = RunWithSample(R"(global int v[4]
*SYSTEM_START
CG NAME="under" IMAGE="p.png" ORDER=1
CG NAME="over" IMAGE="p.png" ORDER=2
CGEFFECT NAME="over" NEGATIVE=1
CGEFFECT NAME="over" DEST="under" PASTE=1 LEFT=2 TOP=1
CGINFO NAME="under" RESULT=v[0] WIDTH=1
CGINFO NAME="under" RESULT=v[1] WINDOWPIXEL=1 POINTX=2 POINTY=1
CGINFO NAME="under" RESULT=v[2] WINDOWPIXEL=1 POINTX=0 POINTY=0
CG NAME="over" OPACITY=0
CGEFFECT NAME="over" DEST="under" PASTE=1
CGINFO NAME="under" RESULT=v[3] WINDOWPIXEL=1 POINTX=0 POINTY=0
EXIT
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The opaque pixel (0, 0) of the source lands on (2, 1); the rest is outside or untouched, and
  // a source at opacity 0 pastes nothing.
  EXPECT_EQ(run.Var("1000"),
            json({3, static_cast<int32_t>(Negated(0xFF102030)), static_cast<int32_t>(0xFF102030),
                  static_cast<int32_t>(0xFF102030)}));
}

}  // namespace
}  // namespace corvane::effects

namespace corvane::effects {
namespace {

// FONTSLOT and DRAWTEXT draw through the text subsystem with the real headless fonts: ink of the
// chosen slot's colour lands inside the character cell at LEFT/TOP and nowhere else.
TEST(EffectScripts, DrawTextInksTheCellWithTheChosenSlot) {
  // MARGIN grows t from 3 x 2 to 3 + 37 = 40 by 2 + 34 = 36, the area the loops scan. FILL LEVEL=0
  // then makes every pixel 0xFF000000, read as -16777216, so any other value counts as ink. The
  // cell spans x 4 to 31 and y 3 to 32: LEFT and TOP plus the size 28 and the cell height 30.
  // -16711936 is 0xFF00FF00, the fully opaque COLOUR1.
  const std::string source = R"(global int ink
global int solid
global int outside
global int px
global int x
global int y
*SYSTEM_START
CG NAME="t" IMAGE="p.png" ORDER=1
CGEFFECT NAME="t" MARGIN=1 LEFT=0 TOP=0 RIGHT=37 BOTTOM=34
CGEFFECT NAME="t" FILL=1 LEVEL=0
FONT SLOT=2 SIZE=28 CELLHEIGHT=30 COLOUR1=0x00FF00 COLOUR2=-1
CGEFFECT NAME="t" FONTSLOT=2 DRAWTEXT=1 LEVEL=0 TEXT="あ" LEFT=4 TOP=3
y = 0
WHILE y < 36
  x = 0
  WHILE x < 40
    CGINFO NAME="t" RESULT=px WINDOWPIXEL=1 POINTX=x POINTY=y
    IF px != -16777216
      IF x >= 4 && x < 32 && y >= 3 && y < 33
        ink += 1
      ELSE
        outside += 1
      IFEND
    IFEND
    IF px == -16711936
      solid += 1
    IFEND
    x += 1
  WEND
  y += 1
WEND
EXIT
)";
  e2e::GameRun run = RunWithSample(source);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // ink, solid and outside are declared first, so they read back as 1000, 1001 and 1002.
  EXPECT_GT(run.Var("1000").get<int64_t>(), 60);  // inked pixels inside the cell
  EXPECT_GT(run.Var("1001").get<int64_t>(), 20);  // fully inked ones take the slot's colour
  EXPECT_EQ(run.Var("1002"), 0);                  // nothing outside the cell changed
}

}  // namespace
}  // namespace corvane::effects
