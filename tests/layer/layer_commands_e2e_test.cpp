// CG, CGDEL and CGINFO in compiled scripts, run headless. Images are small PNG files written into
// the game folder by each test; results come back through the variable dump.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"

namespace corvane::layer {
namespace {

using image::testing::Bytes;
using image::testing::Picture;
using image::testing::PngOf;
using nlohmann::json;

// A file written into the fresh game folder before the run; the bytes go to disk unchanged, and
// the path may contain folders, which RunWithFiles creates.
struct GameFile {
  std::string path;  // relative to the game folder
  Bytes bytes;
};

// Assembles one script (with a project file's text, "" for the defaults), writes the files into
// the game folder and runs it.
e2e::GameRun RunWithFiles(const std::string& source, const std::vector<GameFile>& files = {},
                          const std::string& project = "") {
  // Returned as it is when assembly fails, so the caller sees assembled false and assembler_error
  // filled; no files are then written and nothing runs.
  e2e::GameRun run;
  const std::string dir = e2e::FreshGameDirForThisTest();
  run.assembled =
      corvane::testing::AssembleScripts({{"main.qvs", source}}, project, dir, &run.assembler_error);
  if (!run.assembled) return run;
  // Files are written only after the scripts have assembled into dir; create_directories makes
  // folders such as "cg" for "cg/sample.png" and does nothing when they already exist.
  for (const GameFile& f : files) {
    const std::filesystem::path path = std::filesystem::path(dir) / f.path;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the PNG bytes from newline translation; the stream is a temporary, so it
    // is closed and flushed before the game folder is run.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
  }
  return e2e::RunGameFolder(dir, 30);
}

// A 3 x 2 picture with alpha: opaque red, half-transparent green, a transparent blue pixel
// (which loading turns into transparent grey); below them white, black and a pixel of alpha 1.
const Picture kSample{
    3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0x01123456}};

// Written at cg/sample.png; the scripts name it "cg\\sample.png".
GameFile SampleImage() {
  return {"cg/sample.png", PngOf(kSample, true)};
}

// ASSERT_TRUE here returns only from this helper, so after a failed assembly the calling test
// still runs its own Var checks and reports them as failures too.
void ExpectCleanRun(const e2e::GameRun& run) {
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
}

// Relative names resolve under sys_layer_path, which starts as "W0". A leading ":" names a path
// from the top, and a trailing "/" makes a layer set, so "a" and "a/" are two different siblings.
TEST(LayerScripts, NamesResolveAgainstTheLayerPath) {
  // Globals are dumped under ids counted from 1000 in declaration order, one id per variable with
  // arrays included: leaf is "1000" and numbered is "1006".
  e2e::GameRun run = RunWithFiles(R"(global int leaf
global int set
global int children
global str first
global int nested
global str path
global int numbered
*SYSTEM_START
CG NAME="a" IMAGE="" ORDER=1
CG NAME="a/" WIDTH=4 HEIGHT=4 ORDER=2
CGINFO NAME=":W0/a" RESULT=leaf EXIST=1
CGINFO NAME="a/" RESULT=set EXIST=1
CGINFO NAME=":W0/" RESULT=children CHILDCOUNT=1
CGINFO NAME=":W0/" RESULT=first CHILDNAME=1 CHILDINDEX=1
sys_layer_path = "W0/a"
CG NAME="inner" IMAGE="" ORDER=1
CGINFO NAME=":W0/a/inner" RESULT=nested EXIST=1
path = sys_layer_path
sys_layer_path = "W0"
CG NAME="bg" NUMBER=5 IMAGE=""
CGINFO NAME="bg.5" RESULT=numbered ORDER=1
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), 1);
  EXPECT_EQ(run.Var("1001"), 1);
  // W0 holds the layer "a" and the set "a/".
  EXPECT_EQ(run.Var("1002"), 2);
  EXPECT_EQ(run.Var("1003"), "a");  // the set, drawn above the layer (order 2)
  // "inner" was made while sys_layer_path was "W0/a", so it lives inside the set.
  EXPECT_EQ(run.Var("1004"), 1);
  EXPECT_EQ(run.Var("1005"), "W0/a");
  // The layer made with NUMBER=5 is found as "bg.5" and, though its CG line gave no ORDER, reads
  // back order 5.
  EXPECT_EQ(run.Var("1006"), 5);
}

TEST(LayerScripts, TheMainTargetHasTheDesignScreenSize) {
  // The project file sets the design screen to 320 x 200; the main target W0 takes that size and
  // order 1.
  e2e::GameRun run = RunWithFiles(R"(global int v[5]
*SYSTEM_START
CGINFO NAME=":W0/" RESULT=v[0] WIDTH=1
CGINFO NAME=":W0/" RESULT=v[1] HEIGHT=1
CGINFO NAME=":W0/" RESULT=v[2] ORDER=1
CGINFO NAME=":W0/" RESULT=v[3] WINDOWALPHA=1 POINTX=319 POINTY=199
CGINFO NAME=":W0/" RESULT=v[4] WINDOWALPHA=1 POINTX=320 POINTY=199
EXIT
)",
                                  {}, "width = 320\nheight = 200\n");
  ExpectCleanRun(run);
  // (319, 199) is the last pixel inside and reads alpha 0 from the cleared buffer; (320, 199) lies
  // one past the right edge and reads -1.
  EXPECT_EQ(run.Var("1000"), json({320, 200, 1, 0, -1}));
}

TEST(LayerScripts, LaterLayersOfEqualOrderAreDrawnAbove) {
  // Children are counted from the top, starting at 1: a higher order is drawn above, and of two
  // equal orders the one made later is above.
  e2e::GameRun run = RunWithFiles(R"(global str top[4]
global int is_set[4]
*SYSTEM_START
CG NAME="s/" WIDTH=2 HEIGHT=2 ORDER=1
CG NAME="s/first" IMAGE="" ORDER=5
CG NAME="s/second" IMAGE="" ORDER=5
CG NAME="s/low" IMAGE="" ORDER=3
CG NAME="s/sub/" WIDTH=1 HEIGHT=1 ORDER=4
CGINFO NAME="s/" RESULT=top[0] CHILDNAME=1 CHILDINDEX=1
CGINFO NAME="s/" RESULT=top[1] CHILDNAME=1 CHILDINDEX=2
CGINFO NAME="s/" RESULT=top[2] CHILDNAME=1 CHILDINDEX=3
CGINFO NAME="s/" RESULT=top[3] CHILDNAME=1 CHILDINDEX=4
CGINFO NAME="s/" RESULT=is_set[0] CHILDISSET=1 CHILDINDEX=3
CGINFO NAME="s/" RESULT=is_set[1] CHILDISSET=1 CHILDINDEX=4
CGINFO NAME="s/" RESULT=is_set[2] CHILDISSET=1 CHILDINDEX=5
CGINFO NAME="s/" RESULT=is_set[3] CHILDISSET=1
EXIT
)");
  ExpectCleanRun(run);
  // second and first (order 5) lie over sub/ (4), which lies over low (3); CHILDISSET is 1 only
  // for the set sub/ at index 3, and index 5 lies past the four children and reads 0.
  EXPECT_EQ(run.Var("1000"), json({"second", "first", "sub", "low"}));
  EXPECT_EQ(run.Var("1001"), json({1, 0, 0, 0}));
}

TEST(LayerScripts, ReorderingMovesALayerAmongItsSiblings) {
  // Setting "a" to order 3 puts it above "b" (2); ORDER-=10 would give -7, which is held at 1, so
  // "b" is on top again.
  e2e::GameRun run = RunWithFiles(R"(global str top[2]
global int order[2]
*SYSTEM_START
CG NAME="a" IMAGE="" ORDER=1
CG NAME="b" IMAGE="" ORDER=2
CG NAME="a" ORDER=3
CGINFO NAME=":W0/" RESULT=top[0] CHILDNAME=1 CHILDINDEX=1
CGINFO NAME="a" RESULT=order[0] ORDER=1
CG NAME="a" ORDER-=10
CGINFO NAME=":W0/" RESULT=top[1] CHILDNAME=1 CHILDINDEX=1
CGINFO NAME="a" RESULT=order[1] ORDER=1
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), json({"a", "b"}));
  EXPECT_EQ(run.Var("1001"), json({3, 1}));
}

// Property arguments of CG on the layer "a" (each string one CG instruction), and the value a
// CGINFO selector reads back. The argument check of the command's definition still applies to
// the value an operator is given with, so only the results go beyond a range.
struct OperatorCase {
  // Label for SCOPED_TRACE.
  const char* what;
  // CG arguments applied one instruction each, in order, after the layer is made with ORDER=2.
  std::vector<std::string> changes;
  // The CGINFO selector whose value is read back.
  const char* query;
  int64_t expected;
};

TEST(LayerScripts, OperatorsComputeFromTheCurrentValueAndStayInRange) {
  // Worked results: 200+100=300 is held at 256, and so is 3*100; dividing by 0 leaves 100; the
  // default opacity 256 halves to 128; order 2*7 gives 14. Only operator results are held in
  // range, so ORDER=-4 and RULESHARPNESS=-500 stay as given. XFINE and YFINE divide by 100 toward
  // zero (1234 gives 12, -199 gives -1). BLENDMODE 15+10=25 is held at 18, and SCALEY 10000/4
  // gives 2500.
  const OperatorCase cases[] = {
      {"opacity added beyond 256", {"OPACITY=200", "OPACITY+=100"}, "OPACITY", 256},
      {"opacity taken below 0", {"OPACITY=10", "OPACITY-=200"}, "OPACITY", 0},
      {"opacity multiplied", {"OPACITY=3", "OPACITY*=100"}, "OPACITY", 256},
      {"opacity divided by 0", {"OPACITY=100", "OPACITY/=0"}, "OPACITY", 100},
      {"opacity halved", {"OPACITY/=2"}, "OPACITY", 128},
      {"order below 1", {"ORDER=3", "ORDER-=10"}, "ORDER", 1},
      {"order set below 1", {"ORDER=-4"}, "ORDER", -4},
      {"order multiplied", {"ORDER*=7"}, "ORDER", 14},
      {"x added", {"X+=-7"}, "X", -7},
      {"x from fine", {"XFINE=1234"}, "X", 12},
      {"negative x from fine", {"XFINE=-199"}, "X", -1},
      {"y multiplied", {"Y=6", "Y*=-3"}, "Y", -18},
      {"y from fine", {"YFINE=250"}, "Y", 2},
      {"rule progress", {"RULEPROGRESS=10", "RULEPROGRESS-=100"}, "RULEPROGRESS", 0},
      {"rule sharpness without range", {"RULESHARPNESS=-500"}, "RULESHARPNESS", -500},
      {"blend mode", {"BLENDMODE=15", "BLENDMODE+=10"}, "BLENDMODE", 18},
      {"visible", {"VISIBLE=0"}, "VISIBLE", 0},
      {"scale", {"SCALEX=5000", "SCALEX+=1"}, "SCALEX", 5001},
      {"scale y", {"SCALEY/=4"}, "SCALEY", 2500},
      {"emote offsets", {"EMOTEOFFSETX=-3"}, "EMOTEOFFSETX", -3},
      {"emote offset y", {"EMOTEOFFSETY=9"}, "EMOTEOFFSETY", 9},
      {"spare value", {"SPAREVALUE=123456789012"}, "SPAREVALUE", 123456789012},
      {"tag a", {"TAGA=7", "TAGA*=6"}, "FINDTAGA", 42},
      {"tag b", {"TAGB=-2"}, "FINDTAGB", -2},
  };
  // Each case assembles and runs its own script in a fresh game folder, so no case sees another's
  // changes.
  for (const OperatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = "global int v\n*SYSTEM_START\nCG NAME=\"a\" IMAGE=\"\" ORDER=2\n";
    for (const std::string& change : c.changes) source += "CG NAME=\"a\" " + change + "\n";
    // The selector is given the value 1, as every read in these scripts is.
    source += std::string("CGINFO NAME=\"a\" RESULT=v ") + c.query + "=1\nEXIT\n";
    e2e::GameRun run = RunWithFiles(source);
    ExpectCleanRun(run);
    EXPECT_EQ(run.Var("1000"), c.expected);
  }
}

TEST(LayerScripts, MissingAndEmptyImagesGiveOneTransparentGreyPixel) {
  // The missing file raises no error: both layers are made 1 x 1 with one transparent grey pixel.
  e2e::GameRun run = RunWithFiles(R"(global int size[4]
global int pixel[2]
global int alpha
*SYSTEM_START
CG NAME="empty" IMAGE="" ORDER=1
CG NAME="missing" IMAGE="cg\\nothing.png" ORDER=1
CGINFO NAME="empty" RESULT=size[0] WIDTH=1
CGINFO NAME="empty" RESULT=size[1] HEIGHT=1
CGINFO NAME="missing" RESULT=size[2] WIDTH=1
CGINFO NAME="missing" RESULT=size[3] HEIGHT=1
CGINFO NAME="empty" RESULT=pixel[0] WINDOWPIXEL=1 POINTX=0 POINTY=0
CGINFO NAME="missing" RESULT=pixel[1] PIXELCOLOUR=1 POINTX=0 POINTY=0
CGINFO NAME="missing" RESULT=alpha WINDOWALPHA=1 POINTX=0 POINTY=0
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), json({1, 1, 1, 1}));
  // WINDOWPIXEL gives the whole word with its alpha of 0; PIXELCOLOUR gives the colour without the
  // alpha.
  EXPECT_EQ(run.Var("1001"), json({0x00808080, 0x808080}));
  EXPECT_EQ(run.Var("1002"), 0);
}

TEST(LayerScripts, LoadedPixelsReadExactlyAndTransparentOnesBecomeGrey) {
  // Only a pixel with alpha 0 is turned grey; the pixel of alpha 1 keeps its colour exactly. White
  // reads -1, the same value an out-of-range point gives.
  e2e::GameRun run = RunWithFiles(R"(global int pixel[6]
global int size[2]
*SYSTEM_START
CG NAME="p" IMAGE="cg\\sample.png" ORDER=1
CGINFO NAME="p" RESULT=pixel[0] WINDOWPIXEL=1 POINTX=0 POINTY=0
CGINFO NAME="p" RESULT=pixel[1] WINDOWPIXEL=1 POINTX=1 POINTY=0
CGINFO NAME="p" RESULT=pixel[2] WINDOWPIXEL=1 POINTX=2 POINTY=0
CGINFO NAME="p" RESULT=pixel[3] WINDOWPIXEL=1 POINTX=0 POINTY=1
CGINFO NAME="p" RESULT=pixel[4] WINDOWPIXEL=1 POINTX=1 POINTY=1
CGINFO NAME="p" RESULT=pixel[5] WINDOWPIXEL=1 POINTX=2 POINTY=1
CGINFO NAME="p" RESULT=size[0] WIDTH=1
CGINFO NAME="p" RESULT=size[1] HEIGHT=1
EXIT
)",
                                  {SampleImage()});
  ExpectCleanRun(run);
  // Whole pixels are signed 32-bit words.
  EXPECT_EQ(run.Var("1000"), json({int32_t(0xFFFF0000), int32_t(0x8000FF00), 0x00808080, -1,
                                   int32_t(0xFF000000), 0x01123456}));
  EXPECT_EQ(run.Var("1001"), json({3, 2}));
}

TEST(LayerScripts, SharedLayersShareOneRecordUntilTheLastGoes) {
  // "b" shares the record of "a", so X and OPACITY set through "b" read back through "a". Deleting
  // "a" removes that name only, and "b" keeps the 3-pixel-wide picture whose first pixel is opaque
  // red.
  e2e::GameRun run = RunWithFiles(R"(global int seen[5]
*SYSTEM_START
CG NAME="a" IMAGE="cg\\sample.png" ORDER=1
CG NAME="b" SHAREWITH="a" ORDER=2
CG NAME="b" X=10 OPACITY=99
CGINFO NAME="a" RESULT=seen[0] X=1
CGINFO NAME="a" RESULT=seen[1] OPACITY=1
CGDEL NAME="a"
CGINFO NAME="a" RESULT=seen[2] EXIST=1
CGINFO NAME="b" RESULT=seen[3] WIDTH=1
CGINFO NAME="b" RESULT=seen[4] PIXELCOLOUR=1 POINTX=0 POINTY=0
EXIT
)",
                                  {SampleImage()});
  ExpectCleanRun(run);
  // PIXELCOLOUR drops the alpha of 0xFFFF0000 and gives 0xFF0000.
  EXPECT_EQ(run.Var("1000"), json({10, 99, 0, 3, 0xFF0000}));
}

TEST(LayerScripts, DeletingASetDeletesEverythingInIt) {
  // Deleting "s/" also removes "s/t/" and "s/t/leaf"; CGDEL of a name never made passes without an
  // error, as the clean run shows.
  e2e::GameRun run = RunWithFiles(R"(global int exists[4]
*SYSTEM_START
CG NAME="s/" WIDTH=4 HEIGHT=4 ORDER=1
CG NAME="s/t/" WIDTH=2 HEIGHT=2 ORDER=1
CG NAME="s/t/leaf" IMAGE="" ORDER=1
CG NAME="keep" IMAGE="" ORDER=1
CGDEL NAME="s/"
CGDEL NAME="never_made"
CGINFO NAME="s/" RESULT=exists[0] EXIST=1
CGINFO NAME="s/t/" RESULT=exists[1] EXIST=1
CGINFO NAME="s/t/leaf" RESULT=exists[2] EXIST=1
CGINFO NAME="keep" RESULT=exists[3] EXIST=1
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), json({0, 0, 0, 1}));
}

TEST(LayerScripts, LayerSetsAreMadeWithSizeAndOrderAndAClearedBuffer) {
  // A set needs both a size and an order to be made: "nosize/" and "noorder/" are not created, and
  // neither raises an error.
  e2e::GameRun run = RunWithFiles(R"(global int v[9]
*SYSTEM_START
CG NAME="nosize/" ORDER=1
CG NAME="noorder/" WIDTH=2 HEIGHT=2
CG NAME="s/" WIDTH=8192 HEIGHT=2 ORDER=1
CGINFO NAME="nosize/" RESULT=v[0] EXIST=1
CGINFO NAME="noorder/" RESULT=v[1] EXIST=1
CGINFO NAME="s/" RESULT=v[2] WIDTH=1
CGINFO NAME="s/" RESULT=v[3] WINDOWPIXEL=1 POINTX=1 POINTY=1
CG NAME="s/" WIDTH=3 HEIGHT+=1
CGINFO NAME="s/" RESULT=v[4] WIDTH=1
CGINFO NAME="s/" RESULT=v[5] HEIGHT=1
CGINFO NAME="s/" RESULT=v[6] PIXELCOLOUR=1 POINTX=2 POINTY=2
CGINFO NAME="s/" RESULT=v[7] PIXELCOLOUR=1 POINTX=3 POINTY=0
CG NAME="s/" WIDTH=0
CGINFO NAME="s/" RESULT=v[8] WIDTH=1
EXIT
)");
  ExpectCleanRun(run);
  // 8192 wide is accepted and the new buffer reads 0. WIDTH=3 with HEIGHT+=1 gives 3 x 3, so (2,
  // 2) is inside and cleared while (3, 0) is past the edge and reads -1; WIDTH=0 then reads back
  // width 0.
  EXPECT_EQ(run.Var("1000"), json({0, 0, 8192, 0, 3, 3, 0, -1, 0}));
}

// A set given a new size gets a new buffer composed again from its children, here an opaque
// red pixel over the cleared rest (read back from the set's own pixels).
TEST(LayerScripts, AResizedSetIsComposedAgainFromItsChildren) {
  // "s/p" sits at x 1, so the set's pixel (1, 0) is the sample's opaque red one and (0, 0) stays
  // cleared; v[3] is never set and stays 0.
  e2e::GameRun run = RunWithFiles(R"(global int v[4]
*SYSTEM_START
CG NAME="s/" WIDTH=2 HEIGHT=2 ORDER=1
CG NAME="s/p" IMAGE="cg\\sample.png" ORDER=1 X=1
CG NAME="s/" WIDTH=4 HEIGHT=1
CGINFO NAME="s/" RESULT=v[0] PIXELCOLOUR=1 POINTX=1 POINTY=0
CGINFO NAME="s/" RESULT=v[1] PIXELCOLOUR=1 POINTX=0 POINTY=0
CGINFO NAME="s/" RESULT=v[2] WIDTH=1
EXIT
)",
                                  {SampleImage()});
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), json({0xFF0000, 0, 4, 0}));
}

TEST(LayerScripts, SizesAfterALoadCutOrExtendTheImage) {
  // WIDTH and HEIGHT given with IMAGE change the loaded 3 x 2 picture to 4 x 1: the second row is
  // cut, and the added column reads opaque black 0xFF000000.
  e2e::GameRun run = RunWithFiles(R"(global int v[5]
*SYSTEM_START
CG NAME="p" IMAGE="cg\\sample.png" ORDER=1 WIDTH=4 HEIGHT=1
CGINFO NAME="p" RESULT=v[0] WIDTH=1
CGINFO NAME="p" RESULT=v[1] HEIGHT=1
CGINFO NAME="p" RESULT=v[2] WINDOWPIXEL=1 POINTX=0 POINTY=0
CGINFO NAME="p" RESULT=v[3] WINDOWPIXEL=1 POINTX=3 POINTY=0
CGINFO NAME="p" RESULT=v[4] WINDOWPIXEL=1 POINTX=0 POINTY=1
EXIT
)",
                                  {SampleImage()});
  ExpectCleanRun(run);
  // (0, 1) lies in the cut row, so it reads -1 as outside.
  EXPECT_EQ(run.Var("1000"), json({4, 1, int32_t(0xFFFF0000), int32_t(0xFF000000), -1}));
}

TEST(LayerScripts, AMaskLayersBlueBytesBecomeAlpha) {
  // The same 3 x 2 size as the sample, as a mask must have; only each pixel's blue byte is used,
  // whatever that pixel's alpha.
  const Picture mask{
      3, 2, {0xFF000010, 0xFF0000FF, 0x00000000, 0xFFABCD80, 0x12345601, 0xFF000000}};
  e2e::GameRun run = RunWithFiles(R"(global int alpha[6]
*SYSTEM_START
CG NAME="m" IMAGE="cg\\mask.png" ORDER=1
CG NAME="p" IMAGE="cg\\sample.png" ORDER=2 MASK="m"
CGINFO NAME="p" RESULT=alpha[0] WINDOWALPHA=1 POINTX=0 POINTY=0
CGINFO NAME="p" RESULT=alpha[1] WINDOWALPHA=1 POINTX=1 POINTY=0
CGINFO NAME="p" RESULT=alpha[2] WINDOWALPHA=1 POINTX=2 POINTY=0
CGINFO NAME="p" RESULT=alpha[3] WINDOWALPHA=1 POINTX=0 POINTY=1
CGINFO NAME="p" RESULT=alpha[4] WINDOWALPHA=1 POINTX=1 POINTY=1
CGINFO NAME="p" RESULT=alpha[5] WINDOWCOLOUR=1 POINTX=1 POINTY=1
EXIT
)",
                                  {SampleImage(), {"cg/mask.png", PngOf(mask, true)}});
  ExpectCleanRun(run);
  // The mask's transparent pixel was made grey on its load: its blue byte is 0x80.
  EXPECT_EQ(run.Var("1000"), json({0x10, 0xFF, 0x80, 0x80, 0x01, 0x000000}));
}

TEST(LayerScripts, AMaskOfAnotherSizeStopsTheRun) {
  // A 1 x 1 mask on a 3 x 2 layer. The run must stop before after = 1; only that is checked, not
  // the error's id.
  e2e::GameRun run = RunWithFiles(R"(global int after
*SYSTEM_START
CG NAME="m" IMAGE="" ORDER=1
CG NAME="p" IMAGE="cg\\sample.png" ORDER=2 MASK="m"
WAIT FRAME=1
after = 1
EXIT
)",
                                  {SampleImage()});
  // ExpectCleanRun is not used, because an error is expected here.
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.Var("1000"), 0);
}

// Every selector of CGINFO on one prepared tree.
struct SelectorCase {
  const char* query;  // CGINFO arguments after NAME
  // The value the single CGINFO must store in v, a number or an array.
  json expected;
};

// p is invisible with opacity 77, yet the window selectors read its own loaded values, such as
// alpha 0x80 at (8, 7); WINDOWPIXEL=-3 reads like the main window. For BOUNDS, POINTX picks the
// bound: with POINTY 0 the five pixels of nonzero alpha span x 0 to 2 and y 0 to 1. POINTY=1 drops
// the alpha-1 pixel at (2, 1), so bound 4 falls from 2 to 1. POINTY=255 leaves no pixel and gives
// -1, as the cleared set does, and POINTX=5 gives 0.
TEST(LayerScripts, EverySelectorReadsItsProperty) {
  // "s/" is a 10 x 10 set at (5, 6) holding p (order 1, tags 1 and 2), q (order 2, tags 1 and 3)
  // and the set r/ (order 3, tag A 9).
  const std::string setup = R"(
CG NAME="s/" WIDTH=10 HEIGHT=10 ORDER=1 X=5 Y=6
CG NAME="s/p" IMAGE="cg\\sample.png" ORDER=1 X=2 Y=1 VISIBLE=0 OPACITY=77 RULEPROGRESS=12 RULELAYER="rule" RULELAYERNUMBER=4 RULESHARPNESS=300 BLENDMODE=3 SCALEX=150 SCALEY=250 EMOTEOFFSETX=-8 EMOTEOFFSETY=8 SPAREVALUE=31 TAGA=1 TAGB=2
CG NAME="s/q" IMAGE="" ORDER=2 TAGA=1 TAGB=3
CG NAME="s/r/" WIDTH=1 HEIGHT=1 ORDER=3 TAGA=9
)";
  // FINDCHILD gives the 1-based index, from the top, of the first matching child at or after
  // CHILDINDEX, or 0. Tag A 1 first matches q at 2, and adding tag B 2 gives p at 3. A start of 3
  // finds p, a start of -4 still finds r at 1, and tag 9 from 2 finds nothing.
  const SelectorCase cases[] = {
      {"NAME=\"s/p\" EXIST=1", 1},
      {"NAME=\"s/p\" VISIBLE=1", 0},
      {"NAME=\"s/p\" OPACITY=1", 77},
      {"NAME=\"s/p\" RULEPROGRESS=1", 12},
      {"NAME=\"s/p\" RULESHARPNESS=1", 300},
      {"NAME=\"s/p\" X=1", 2},
      {"NAME=\"s/p\" Y=1", 1},
      {"NAME=\"s/p\" ORDER=1", 1},
      {"NAME=\"s/p\" BLENDMODE=1", 3},
      {"NAME=\"s/p\" WIDTH=1", 3},
      {"NAME=\"s/p\" HEIGHT=1", 2},
      {"NAME=\"s/p\" SCALEX=1", 150},
      {"NAME=\"s/p\" SCALEY=1", 250},
      {"NAME=\"s/p\" EMOTEOFFSETX=1", -8},
      {"NAME=\"s/p\" EMOTEOFFSETY=1", 8},
      {"NAME=\"s/p\" SPAREVALUE=1", 31},
      {"NAME=\"s/p\" TEXTURESTATE=1", 0},
      {"NAME=\"s/p\" FINDTAGA=1", 1},
      {"NAME=\"s/p\" FINDTAGB=1", 2},
      // Children from the top: r (3), q (2), p (1).
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=1", 2},
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=1 FINDTAGB=2", 3},
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=1 CHILDINDEX=3", 3},
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=9 CHILDINDEX=-4", 1},
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=9 CHILDINDEX=2", 0},
      {"NAME=\"s/\" FINDCHILD=1 FINDTAGA=5", 0},
      {"NAME=\"s/p\" FINDCHILD=1 FINDTAGA=1", 0},
      {"NAME=\"s/\" CHILDCOUNT=1", 3},
      {"NAME=\"s/p\" CHILDCOUNT=1", 0},
      {"NAME=\"s/\" CHILDISSET=1 CHILDINDEX=1", 1},
      {"NAME=\"s/\" CHILDISSET=1 CHILDINDEX=2", 0},
      // Window points move by the set (5, 6) and the layer (2, 1): (7, 7) is the layer's (0, 0).
      {"NAME=\"s/p\" WINDOWCOLOUR=1 POINTX=7 POINTY=7", 0xFF0000},
      {"NAME=\"s/p\" WINDOWALPHA=1 POINTX=8 POINTY=7", 0x80},
      {"NAME=\"s/p\" WINDOWPIXEL=1 POINTX=9 POINTY=8", 0x01123456},
      {"NAME=\"s/p\" WINDOWPIXEL=1 POINTX=10 POINTY=8", -1},
      {"NAME=\"s/p\" WINDOWPIXEL=1 POINTX=6 POINTY=7", -1},
      {"NAME=\"s/p\" WINDOWPIXEL=-3 POINTX=7 POINTY=7", int32_t(0xFFFF0000)},
      {"NAME=\"s/p\" WINDOWPIXEL=1 POINTX=640 POINTY=7", -1},
      // Windows other than the main one show nothing yet.
      {"NAME=\"s/p\" WINDOWPIXEL=2 POINTX=7 POINTY=7", -1},
      {"NAME=\"s/p\" WINDOWPIXEL=9 POINTX=7 POINTY=7", -1},
      // A missing coordinate is the mouse's, which is 0 until input exists: (0, 0) lies outside.
      {"NAME=\"s/p\" WINDOWPIXEL=1 POINTX=7", -1},
      {"NAME=\"s/p\" PIXELCOLOUR=1 POINTX=1 POINTY=1", 0x000000},
      {"NAME=\"s/p\" PIXELCOLOUR=1 POINTX=3 POINTY=0", -1},
      {"NAME=\"s/p\" PIXELCOLOUR=1 POINTX=-1 POINTY=0", -1},
      // Bounds of the pixels whose alpha is above POINTY.
      {"NAME=\"s/p\" BOUNDS=1 POINTX=1", 0},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=2", 1},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=3", 0},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=4", 2},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=4 POINTY=1", 1},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=1 POINTY=200", 0},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=2 POINTY=200", 1},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=5", 0},
      {"NAME=\"s/p\" BOUNDS=1 POINTX=1 POINTY=255", -1},
      {"NAME=\"s/\" BOUNDS=1 POINTX=1", -1},
  };
  // Each case runs the setup and one CGINFO in its own fresh run.
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(c.query);
    e2e::GameRun run = RunWithFiles(
        "global int v\n*SYSTEM_START\n" + setup + "CGINFO " + c.query + " RESULT=v\nEXIT\n",
        {SampleImage()});
    ExpectCleanRun(run);
    EXPECT_EQ(run.Var("1000"), c.expected);
  }
}

TEST(LayerScripts, TextSelectorsAndMissingLayers) {
  // RULELAYER reads back the name and number joined by a dot, "wipe.2". On a layer that does not
  // exist, text reads "" and numbers read 0 with no error, even for PIXELCOLOUR without its
  // coordinates, which stops the run on an existing layer.
  e2e::GameRun run = RunWithFiles(R"(global str rule
global str child
global str none_text
global int none_number[3]
*SYSTEM_START
CG NAME="p" IMAGE="" ORDER=1 RULELAYER="wipe" RULELAYERNUMBER=2
CGINFO NAME="p" RESULT=rule RULELAYER=1
CGINFO NAME=":W0/" RESULT=child CHILDNAME=1 CHILDINDEX=1
CGINFO NAME="none" RESULT=none_text RULELAYER=1
CGINFO NAME="none" RESULT=none_number[0] EXIST=1
CGINFO NAME="none/" RESULT=none_number[1] CHILDCOUNT=1
CGINFO NAME="no/such/path" RESULT=none_number[2] PIXELCOLOUR=1
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), "wipe.2");
  EXPECT_EQ(run.Var("1001"), "p");
  EXPECT_EQ(run.Var("1002"), "");
  EXPECT_EQ(run.Var("1003"), json({0, 0, 0}));
}

TEST(LayerScripts, ANameWithoutAnImageIsQuietWhenTheCommandsErrorsAreOff) {
  // ERRORMODE CG=0 keeps the "ghost" CG, which otherwise stops the run with 101230, from raising
  // its error, and it creates nothing. v starts at 5, so reading 0 shows that CGINFO ran and found
  // no layer.
  e2e::GameRun run = RunWithFiles(R"(global int v = 5
*SYSTEM_START
ERRORMODE CG=0
CG NAME="ghost" X=3
CGINFO NAME="ghost" RESULT=v EXIST=1
EXIT
)");
  ExpectCleanRun(run);
  EXPECT_EQ(run.Var("1000"), 0);
}

// A script that must stop with an error (bodies may be built at run time).
struct LayerErrorCase {
  // Label for SCOPED_TRACE and for the stop check.
  const char* what;
  std::string body;
  // The expected error id.
  int error;
  // Text handed with the id to ExpectStoppedWith. Layer paths here are the normalised ones, such
  // as "W0/a" for "a".
  const char* text_part;
};

TEST(LayerScripts, ErrorsNameTheCommandAndTheLayer) {
  // A 258-byte name becomes "W0/" plus 258 bytes, 261 in all, one over the limit. OPACITY=257 is
  // refused by the argument check, while an operator result above 256 would be held in range.
  const LayerErrorCase cases[] = {
      {"no layer and nothing to make it from", "CG NAME=\"ghost\" X=3", 101230, "ghost"},
      {"a new layer without an order", "CG NAME=\"a\" IMAGE=\"\"", 100240, "W0/a"},
      {"a resize after a load needs both sizes", "CG NAME=\"a\" IMAGE=\"\" ORDER=1 WIDTH=4", 100243,
       "W0/a"},
      {"a set cannot load an image", "CG NAME=\"s/\" IMAGE=\"\" ORDER=1", 101280, "W0/s"},
      {"an existing set cannot load an image", "CG NAME=\":W0/\" IMAGE=\"\"", 101280, "W0"},
      {"a set cannot share", "CG NAME=\"s/\" SHAREWITH=\"a\" ORDER=1", 101280, "W0/s"},
      {"the layer to share is missing", "CG NAME=\"b\" SHAREWITH=\"a\" ORDER=1", 101250, "W0/a"},
      {"a set cannot be shared", "CG NAME=\"b\" SHAREWITH=\":W0/\" ORDER=1", 101291, "W0"},
      {"the mask is missing", "CG NAME=\"b\" IMAGE=\"\" ORDER=1 MASK=\"m\"", 101250, "W0/m"},
      {"a pixel needs both coordinates",
       "CG NAME=\"a\" IMAGE=\"\" ORDER=1\n"
       "CGINFO NAME=\"a\" RESULT=v PIXELCOLOUR=1 POINTX=0",
       101295, "PIXELCOLOUR"},
      {"a negative width", "CG NAME=\"s/\" WIDTH=-1 HEIGHT=2 ORDER=1", 101010, "WIDTH"},
      {"a negative height after a load", "CG NAME=\"a\" IMAGE=\"\" ORDER=1 WIDTH=1 HEIGHT-=5",
       101010, "HEIGHT"},
      {"too wide", "CG NAME=\"s/\" WIDTH=8193 HEIGHT=1 ORDER=1", 100010, ""},
      {"a missing group", "CG NAME=\"none/a\" IMAGE=\"\" ORDER=1", 100230, "none"},
      {"a space", "CG NAME=\"a b\" IMAGE=\"\" ORDER=1", 100242, "a b"},
      {"a long name", "CG NAME=\"" + std::string(258, 'n') + "\" IMAGE=\"\" ORDER=1", 100244,
       "nnn"},
      {"opacity out of range", "CG NAME=\"a\" IMAGE=\"\" ORDER=1 OPACITY=257", 101000, "OPACITY"},
  };
  for (const LayerErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // v = 1 follows each body, so a v still at 0 shows the run stopped at the body itself.
    e2e::GameRun run = RunWithFiles("global int v\n*SYSTEM_START\n" + c.body + "\nv = 1\nEXIT\n");
    e2e::ExpectStoppedWith(run, {c.what, c.body.c_str(), c.error, c.text_part});
    EXPECT_EQ(run.Var("1000"), 0);
  }
}

TEST(LayerScripts, ABrokenImageStopsTheRunWithItsError) {
  // The file holds a few bytes that do not make a whole PNG; loading it stops the run with 100200
  // before after = 1.
  e2e::GameRun run = RunWithFiles(R"(global int after
*SYSTEM_START
CG NAME="p" IMAGE="cg\\broken.png" ORDER=1
after = 1
EXIT
)",
                                  {{"cg/broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3}}});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 100200) << run.ErrorText();
  EXPECT_EQ(run.Var("1000"), 0);
}

}  // namespace
}  // namespace corvane::layer
