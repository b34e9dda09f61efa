// CGFRAMESET, CGFRAMESETDEL and CGFRAMESETINFO in compiled scripts, with frame-set files built
// at test time.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "image/frame_set.h"
#include "image/image_fixtures.h"

namespace corvane::effects {
namespace {

using image::testing::Bytes;
using image::testing::JpegFile;
using nlohmann::json;

// Fills all w * h * components samples with one byte, so 4 x 2 with 3 components is 24 bytes of
// 0x80; one component gives the grey masks.
Bytes FlatJpeg(int w, int h, int components, uint8_t value) {
  return JpegFile(w, h, components, std::vector<uint8_t>(size_t(w) * h * components, value), 100);
}

// Two frames of different sizes, with masks of alpha 0x40 and 0xC0; header values 5, -6, 7.
Bytes WalkSet() {
  const int32_t values[3] = {5, -6, 7};
  return image::BuildFrameSet({FlatJpeg(4, 2, 3, 0x80), FlatJpeg(2, 3, 3, 0x20)},
                              {FlatJpeg(4, 2, 1, 0x40), FlatJpeg(2, 3, 1, 0xC0)}, values);
}

e2e::GameRun RunWithSet(const std::string& source, const Bytes& set) {
  e2e::GameRun run;
  const std::string dir = e2e::FreshGameDirForThisTest();
  run.assembled =
      corvane::testing::AssembleScripts({{"main.qvs", source}}, "", dir, &run.assembler_error);
  if (!run.assembled) return run;
  std::filesystem::create_directories(std::filesystem::path(dir) / "anim");
  std::ofstream(std::filesystem::path(dir) / "anim" / "walk.fs", std::ios::binary)
      .write(reinterpret_cast<const char*>(set.data()), std::streamsize(set.size()));
  return e2e::RunGameFolder(dir, 30);
}

TEST(FrameSetScripts, FramesAreClampedShownAndReleased) {
  // The second CGFRAMESET gives no FILE and uses the set already attached. The last one, after
  // CGFRAMESETDEL, leaves the 2 x 3 frame in place, and v[11] is never written, so it reads 0.
  e2e::GameRun run = RunWithSet(R"(global int v[12]
*SYSTEM_START
CG NAME="a" IMAGE="" ORDER=1
CGFRAMESETINFO NAME="a" VAR=v[0] COUNT=1
CGFRAMESET NAME="a" FILE="Anim/Walk.FS" FRAME=-5
CGINFO NAME="a" RESULT=v[1] WIDTH=1
CGINFO NAME="a" RESULT=v[2] HEIGHT=1
CGINFO NAME="a" RESULT=v[3] WINDOWALPHA=1 POINTX=0 POINTY=0
CGFRAMESET NAME="a" FRAME=99
CGINFO NAME="a" RESULT=v[4] WIDTH=1
CGFRAMESETINFO NAME="a" VAR=v[5] COUNT=1
CGFRAMESETINFO NAME="a" VAR=v[6] VALUEC=1 VALUEA=1
CGFRAMESETINFO NAME="a" VAR=v[7] VALUEB=1
CGFRAMESETDEL NAME="a"
CGFRAMESETINFO NAME="a" VAR=v[8] COUNT=1
CGFRAMESET NAME="a" FRAME=0
CGINFO NAME="a" RESULT=v[9] WIDTH=1
CGINFO NAME="a" RESULT=v[10] WINDOWALPHA=1 POINTX=1 POINTY=2
EXIT
)",
                                WalkSet());
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // Before loading and after releasing: 0. Frame -5 is frame 0 (4 x 2, alpha 0x40); 99 the
  // last (2 x 3); value A wins over C; the pixels stay after the set is released.
  EXPECT_EQ(run.Var("1000"), json({0, 4, 2, 0x40, 2, 2, 5, -6, 0, 2, 0xC0, 0}));
}

TEST(FrameSetScripts, RefusalsReportTheirErrors) {
  // Zeroes the four bytes at offset 8 for the case labelled count 0, leaving the rest of the file
  // intact.
  Bytes empty = WalkSet();
  const uint32_t zero = 0;
  std::memcpy(&empty[8], &zero, 4);
  // Drops the last 10 bytes, so the file is shorter than the set it was built as; both damaged
  // sets are refused with 104070 naming walk.fs.
  Bytes cut = WalkSet();
  cut.resize(cut.size() - 10);
  // Each case carries the file written for its own run, so only that case sees a damaged set.
  struct Case {
    e2e::ErrorCase error;
    Bytes set;
  } cases[] = {
      {{"missing layer", "CGFRAMESET NAME=\"nobody\" FRAME=0", 101250, "nobody"}, WalkSet()},
      {{"missing file", "CGFRAMESET NAME=\"a\" FILE=\"anim\\\\run.fs\"", 104060, "run.fs"},
       WalkSet()},
      {{"count 0", "CGFRAMESET NAME=\"a\" FILE=\"anim\\\\walk.fs\"", 104070, "walk.fs"}, empty},
      {{"frame outside the file", "CGFRAMESET NAME=\"a\" FILE=\"anim\\\\walk.fs\"", 104070,
        "walk.fs"},
       cut},
      {{"text output", "CGFRAMESETINFO NAME=\"a\" VAR=s COUNT=1", 101140, ""}, WalkSet()},
      {{"info of a missing layer", "CGFRAMESETINFO NAME=\"b\" VAR=s COUNT=1", 101250, "b"},
       WalkSet()},
  };
  // Every run declares the string s and a layer a with an empty image; giving s as VAR is refused
  // with 101140 and no expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.what);
    e2e::GameRun run =
        RunWithSet(std::string("global str s\n*SYSTEM_START\n") +
                       "CG NAME=\"a\" IMAGE=\"\" ORDER=1\n" + c.error.body + "\nEXIT\n",
                   c.set);
    e2e::ExpectStoppedWith(run, c.error);
  }
}

}  // namespace
}  // namespace corvane::effects
