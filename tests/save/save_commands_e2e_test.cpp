// SAVE, LOAD and SAVEBUFCLEAR in compiled scripts, run headless: round trips through files and
// memory slots, the file layouts the commands leave, the errors, layers, groups, the save folder
// and its system variables, and saves that fail at every write step.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "e2e/e2e_support.h"
#include "image/image_fixtures.h"
#include "platform/files.h"
#include "runtime/diag.h"
#include "save/save_commands.h"
#include "save/save_format.h"

namespace corvane::save {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each test assembles a script into a game folder, adds any extra files, resets the engine and
// runs the program headless for at most 30 frames. It then reads the variable dump and the
// dialogs. Dump keys count the script's variables from 1000 in declaration order, locals included,
// so "1005" is the sixth declared. File layouts are checked on the raw .sd bytes: the block count
// at offset 8, a per-block table from offset 16, and the block headers walked by BlockOrder. The
// crash-safety tests fail one atomic-write step through a global fault hook.
struct GameFile {
  std::string path;  // relative to the game folder
  std::vector<uint8_t> bytes;
};

// Holds one run's GameRun result, its dialogs and the folder it ran in.
struct SaveRun {
  e2e::GameRun run;
  std::vector<std::string> dialogs;  // "caption\ntext", code page 932
  std::string dir;

  // Converts the UTF-8 fragment to code page 932 before searching, since dialogs are stored that
  // way.
  bool Dialog(const char* utf8_part) const {
    for (const std::string& d : dialogs) {
      if (d.find(Sjis(utf8_part)) != std::string::npos) return true;
    }
    return false;
  }
};

// Empty dir and save_folder leave the defaults: a fresh folder per test and the game's own save
// folder.
struct RunSetup {
  std::vector<GameFile> files;
  std::string dir;          // "": a fresh folder named after the test
  std::string save_folder;  // --save-dir
};

RunSetup WithFiles(std::vector<GameFile> files) {
  RunSetup setup;
  setup.files = std::move(files);
  return setup;
}

RunSetup InDir(const std::string& dir) {
  RunSetup setup;
  setup.dir = dir;
  return setup;
}

// On an assembly failure it returns early with only the assembler error set, so callers check
// run.assembled first.
SaveRun RunSaveGame(const std::string& source, const RunSetup& setup = RunSetup()) {
  SaveRun out;
  out.dir = setup.dir.empty() ? e2e::FreshGameDirForThisTest() : setup.dir;
  out.run.assembled = corvane::testing::AssembleProject(source, out.dir, &out.run.assembler_error);
  if (!out.run.assembled) return out;
  for (const GameFile& f : setup.files) {
    const fs::path path = fs::path(out.dir) / f.path;
    fs::create_directories(path.parent_path());
    // Extra files go into the assembled folder before the run, creating subfolders such as save/
    // as needed.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
  }
  // Every run starts from a reset engine, so state from an earlier run in the process does not
  // carry over.
  e2e::ResetEngineState();
  corvane::testing::QuietHeadless headless;
  engine::RunOptions options;
  options.game_folder = out.dir;
  options.take_instance_locks = false;
  // Bounds a run whose script never reaches EXIT.
  options.max_frames = 30;
  options.save_folder = setup.save_folder;
  out.run.result = engine::RunProgram(headless, options);
  // The dump is taken after the run ends, so it holds the final variable values.
  out.run.dump = json::parse(vm::VariableDumpJson());
  out.dialogs = headless.dialogs();
  return out;
}

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// Asserts that the script assembled and ran without a reported error.
void ExpectClean(const SaveRun& r) {
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
}

// The numbers of the blocks a container holds, in file order.
std::vector<uint32_t> BlockOrder(const std::vector<uint8_t>& file) {
  std::vector<uint32_t> order;
  // Headers are 16 bytes, with the block number at +0 and the payload size at +8, so the next
  // header starts 16 + size bytes later; a tail shorter than a header ends the walk.
  for (size_t at = kFirstBlockPosition; at + 16 <= file.size();) {
    order.push_back(LoadU32(file.data() + at));
    at += 16 + LoadU32(file.data() + at + 8);
  }
  return order;
}

TEST(SaveScripts, VariablesRoundTripThroughFilesAndSlots) {
  // 4095 characters, one below the 4096 that a later test loads.
  const std::string long_text = std::string(4095, 'x');
  const std::string source = R"(global int ints[2, 3]
global real reals[4]
global str texts[3]
global str longest
global int element_back
global int ints_back[2, 3]
global real reals_back[4]
global str texts_back[3]
global str longest_back
global str element_text
global int from_slot[2, 3]
global int n
*SYSTEM_START
n = 0
LOOP COUNT=6
  ints[n / 3, n % 3] = n * 1000000007 - 3
  n += 1
LOOPEND
reals[0] = 1.5
reals[1] = -0.0
reals[2] = 1e300
reals[3] = 3.14159
texts[0] = ""
texts[1] = "漢字とかな"
texts[2] = "abc"
longest = ")" + long_text + R"("
SAVE DNO=1 VAR=ints[]
SAVE DNO=2 VAR=reals[]
SAVE DNO=3 VAR=texts[]
SAVE DNO=4 VAR=longest
SAVE DNO=5 VAR=ints[1, 2]
SAVE DNO=6 VAR=texts[1]
SAVE NAME="Round"
SAVE DNO=1 VAR=ints[]
SAVE SLOT=7
LOAD NAME="round" DNO=1 VAR=ints_back[]
LOAD NAME="round.sd" DNO=2 VAR=reals_back[]
LOAD NAME="ROUND" DNO=3 VAR=texts_back[]
LOAD NAME="round" DNO=4 VAR=longest_back
LOAD NAME="round" DNO=5 VAR=element_back
LOAD NAME="round" DNO=6 VAR=element_text
LOAD SLOT=7 DNO=1 VAR=from_slot[]
EXIT
)";
  const SaveRun r = RunSaveGame(source);
  ExpectClean(r);
  json ints = json::array();
  // n = 5 gives 5000000032, beyond 32 bits, so the integers must round-trip as 64-bit values.
  for (int64_t n = 0; n < 6; ++n) ints.push_back(n * 1000000007 - 3);
  // ints_back (1005) came from the file saved as Round and loaded as round, round.sd and ROUND, so
  // names match without case and the .sd suffix is optional.
  EXPECT_EQ(r.run.Var("1005"), ints);
  EXPECT_EQ(r.run.Var("1006"), json({1.5, -0.0, 1e300, 3.14159}));
  EXPECT_EQ(r.run.Var("1007"), json({"", "漢字とかな", "abc"}));
  EXPECT_EQ(r.run.Var("1008"), long_text);
  EXPECT_EQ(r.run.Var("1004"), 5 * 1000000007LL - 3);
  EXPECT_EQ(r.run.Var("1009"), "漢字とかな");
  // Slot 7 holds only block 1, pending again after the flush to Round.
  EXPECT_EQ(r.run.Var("1010"), ints);
  // NAME="Round" is written lower-cased as round.sd.
  EXPECT_TRUE(fs::exists(r.dir + "/save/round.sd"));
}

TEST(SaveScripts, ABlockLoadsIntoAnotherVariableOfTheSameShape) {
  const SaveRun r = RunSaveGame(R"(global int a[3] = 4
global int b[3] = 9
*SYSTEM_START
a[1] = 5
SAVE DNO=9 VAR=a[] NAME="x"
LOAD NAME="x" DNO=9 VAR=b[]
EXIT
)");
  ExpectClean(r);
  // b takes a's three values, replacing its own initial 9s.
  EXPECT_EQ(r.run.Var("1001"), json({4, 5, 4}));
}

TEST(SaveScripts, GroupsSaveEveryVariableOfTheHighestTypeAndScope) {
  // Globals have scope 1, this script's locals scope 2. INT1 with STR2 picks strings of scope 2.
  const SaveRun r = RunSaveGame(R"(global int g1 = 1
global str gs = "global"
local str ls1 = "one"
local int li = 7
local str ls2[2] = "two"
global int frame_before
global int frame_after
*SYSTEM_START
SAVE DNO=1 INT1=1 STR2=1 NAME="group"
SAVE DNO=2 INT1=1 NAME="group"
ls1 = "changed"
ls2[] = "changed"
gs = "changed"
li = 0
g1 = 0
LOAD NAME="group" DNO=2
frame_before = sys_frame
LOAD NAME="group" DNO=1
frame_after = sys_frame
EXIT
)");
  ExpectClean(r);
  // ls1 (1002) and ls2 (1004) come back from group 1, which held the scope-2 strings.
  EXPECT_EQ(r.run.Var("1002"), "one");
  EXPECT_EQ(r.run.Var("1004"), json({"two", "two"}));
  EXPECT_EQ(r.run.Var("1001"), "changed");  // a global string is not in the scope-2 group
  EXPECT_EQ(r.run.Var("1003"), 0);          // nor an integer
  EXPECT_EQ(r.run.Var("1000"), 1);          // the second group: integers of scope 1
  // A group load lets the task go on in the next frame.
  EXPECT_EQ(r.run.Var("1006").get<int64_t>(), r.run.Var("1005").get<int64_t>() + 1);
}

TEST(SaveScripts, FilesAreWrittenInBlockOrderAppendedAndMerged) {
  const SaveRun r = RunSaveGame(R"(global int v = 1
global int w = 2
*SYSTEM_START
SAVE DNO=9 VAR=v
SAVE DNO=3 VAR=v
SAVE NAME="f"
v = 100
SAVE DNO=5 VAR=w
SAVE NAME="g"
SAVE DNO=3 VAR=v
SAVE DNO=7 VAR=w
SAVE NAME="f"
SAVE DNO=1 VAR=w
SAVE NAME="g"
LOAD NAME="f" DNO=3 VAR=w
EXIT
)");
  ExpectClean(r);
  // w (1001) read block 3 of f, rewritten with v = 100 by the second flush.
  EXPECT_EQ(r.run.Var("1001"), 100);
  // f: 3 and 9 written ascending; then a merge keeps 3's place and adds 7.
  const std::vector<uint8_t> f = FileBytes(r.dir + "/save/f.sd");
  EXPECT_EQ(BlockOrder(f), (std::vector<uint32_t>{3, 9, 7}));
  // The u32 at offset 8 holds the block count.
  EXPECT_EQ(LoadU32(f.data() + 8), 3u);
  // g: 5, then 1 appended after it.
  const std::vector<uint8_t> g = FileBytes(r.dir + "/save/g.sd");
  EXPECT_EQ(BlockOrder(g), (std::vector<uint32_t>{5, 1}));
  EXPECT_EQ(LoadU32(g.data() + 8), 2u);
  // The table entry for block 1 at offset 16 points just past block 5: 4112 plus its 16-byte
  // header (4 + 12) plus block 5's payload size read at 4112 + 8.
  EXPECT_EQ(LoadU32(g.data() + 16), 4112u + 4 + LoadU32(g.data() + 4112 + 8) + 12);
}

TEST(SaveScripts, PendingBlocksWaitForAFlushAndSaveBufClearDropsThem) {
  const SaveRun r = RunSaveGame(R"(global int v = 1
global int back = 0
*SYSTEM_START
SAVE DNO=1 VAR=v
SAVEBUFCLEAR
SAVE DNO=1 VAR=v
SAVE DNO=2 VAR=v
SAVE NAME="p"
SAVE DNO=1 VAR=v
SAVE NAME="q"
LOAD NAME="q" DNO=1 VAR=back
EXIT
)");
  ExpectClean(r);
  // back is v's value 1; SAVEBUFCLEAR dropped the first pending block 1, so saving block 1 again
  // is not a pending-twice error.
  EXPECT_EQ(r.run.Var("1001"), 1);
  // Each flush writes only the blocks pending at that moment: 1 and 2 to p, then 1 to q.
  EXPECT_EQ(BlockOrder(FileBytes(r.dir + "/save/p.sd")), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(BlockOrder(FileBytes(r.dir + "/save/q.sd")), (std::vector<uint32_t>{1}));
}

TEST(SaveScripts, ErrorsStopTheScriptWithTheirIds) {
  const char* prologue = R"(global int v = 1
global int arr[3]
global int grid[3, 1]
global int other[4]
global real r
global str s
*SYSTEM_START
SAVE DNO=1 VAR=arr[] NAME="ok"
SAVE DNO=2 VAR=v NAME="ok"
CG NAME="pic" IMAGE="" ORDER=1
SAVE DNO=3 LAYER="pic" NAME="ok"
)";
  // The prologue leaves ok.sd with block 1 (arr), 2 (v) and 3 (layer pic). bad.sd lacks the magic,
  // and old.sd has it with another version.
  const e2e::ErrorCase cases[] = {
      {"pending twice", "SAVE DNO=5 VAR=v\nSAVE DNO=5 VAR=v\n", 102170, "5"},
      {"33 characters", "SAVE DNO=4 VAR=v NAME=\"abcdefghijklmnopqrstuvwxyz0123456\"\n", 102160,
       "abcdefghijklmnopqrstuvwxyz0123456"},
      {"back-slash", "SAVE DNO=4 VAR=v NAME=\"a/b\"\n", 102150, "a\\b"},
      {"missing file", "LOAD NAME=\"none\" DNO=1 VAR=v\n", 102100, "none.sd"},
      {"missing block", "LOAD NAME=\"ok\" DNO=9 VAR=v\n", 102110, "DNO"},
      {"other type", "LOAD NAME=\"ok\" DNO=2 VAR=r\n", 102120, ""},
      {"other dimension count", "LOAD NAME=\"ok\" DNO=1 VAR=grid[]\n", 108080, ""},
      {"element from a whole array", "LOAD NAME=\"ok\" DNO=1 VAR=arr[0]\n", 108080, ""},
      {"other size", "LOAD NAME=\"ok\" DNO=1 VAR=other[]\n", 108090, ""},
      {"layer into a variable", "LOAD NAME=\"ok\" DNO=3 VAR=v\n", 108050, ""},
      {"variable into a layer", "LOAD NAME=\"ok\" DNO=2 LAYER=\"pic\"\n", 108100, ""},
      {"missing layer", "SAVE DNO=4 LAYER=\"nothing\"\n", 101250, "nothing"},
      {"layer set as target",
       "CG NAME=\"set/\" WIDTH=2 HEIGHT=2 ORDER=2\n"
       "LOAD NAME=\"ok\" DNO=3 LAYER=\"set/\"\n",
       101291, "set"},
      {"slot out of range", "SAVE DNO=4 VAR=v SLOT=500\n", 101000, "SLOT"},
      {"not a save file", "LOAD NAME=\"bad\" DNO=1 VAR=v\n", 108030, ""},
      {"another version", "LOAD NAME=\"old\" DNO=1 VAR=v\n", 108040, ""},
      {"saving over a foreign file", "SAVE DNO=4 VAR=v NAME=\"bad\"\n", 108030, ""},
  };
  // The right magic followed by a different version.
  std::vector<uint8_t> old_version = {'Q', 'V', 'S', 'D', 0xDF, 1, 0, 0};
  // Padded to 4112 bytes, the position of the first block in these files.
  old_version.resize(4112, 0);
  for (const e2e::ErrorCase& c : cases) {
    // v = 99 runs only if the script did not stop in the body.
    const SaveRun r = RunSaveGame(std::string(prologue) + c.body + "v = 99\nEXIT\n",
                                  WithFiles({{"save/bad.sd", {'N', 'O', 'P', 'E', 0, 0, 0, 0}},
                                             {"save/old.sd", old_version}}));
    SCOPED_TRACE(c.what);
    e2e::ExpectStoppedWith(r.run, c);
    EXPECT_EQ(r.run.Var("1000"), 1);  // the script stopped at the error
  }
}

// A save file holding a string array of one element of the given length.
Bytes TextSaveFile(uint32_t length) {
  // Five 32-bit words, low byte first, then the text; the fourth, 4 + length, counts the length
  // word and the text after it, e.g. 9 for length 5.
  std::vector<uint8_t> payload;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(3);
  put(1);
  put(1);
  put(4 + length);
  put(length);
  payload.resize(payload.size() + length, 'y');
  Bytes block;
  EXPECT_TRUE(BuildVariableBlock(1000, payload, &block));
  // One entry per block number up to kMaxDno; only block 1 is filled.
  PendingBlocks pending(kMaxDno + 1);
  pending[1] = block;
  return BuildContainer(pending, 1, kMaxDno);
}

TEST(SaveScripts, TextsUpTo4096BytesLoadAndLongerOnesStopTheLoadWithTheWarning) {
  Bytes broken = TextSaveFile(5);
  StoreU32(broken.data() + 16, 1u << 30);  // the table points past the end of the file
  const SaveRun r = RunSaveGame(R"(global str texts[1] = "kept"
global str refused[1] = "kept"
global int after = 0
*SYSTEM_START
LOAD NAME="long" DNO=1 VAR=texts[]
SAVE NAME="again" DNO=1 VAR=texts[]
texts[] = "changed"
LOAD NAME="again" DNO=1 VAR=texts[]
LOAD NAME="toolong" DNO=1 VAR=refused[]
LOAD NAME="broken" DNO=1 VAR=refused[]
after = 1
EXIT
)",
                                WithFiles({{"save/long.sd", TextSaveFile(4096)},
                                           {"save/toolong.sd", TextSaveFile(4097)},
                                           {"save/broken.sd", broken}}));
  ExpectClean(r);
  // texts (1000) holds all 4096 bytes after a load, a save and a reload.
  EXPECT_EQ(r.run.Var("1000"), json({std::string(4096, 'y')}));
  // refused (1001) keeps "kept", since both the 4097-byte text and the broken table are rejected.
  EXPECT_EQ(r.run.Var("1001"), json({"kept"}));
  EXPECT_EQ(r.run.Var("1002"), 1);  // a message box ends the command, not the run
  ASSERT_EQ(r.dialogs.size(), 2u);
  EXPECT_TRUE(r.Dialog("※不正セーブファイルの可能性※"));
  // The dialogs come in load order and name each file by its backslash path.
  EXPECT_NE(r.dialogs[0].find("save\\toolong.sd"), std::string::npos) << r.dialogs[0];
  EXPECT_NE(r.dialogs[1].find("save\\broken.sd"), std::string::npos) << r.dialogs[1];
}

TEST(SaveScripts, MemorySlotsTravelThroughTheArchive) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  const SaveRun first = RunSaveGame(R"(global int v = 11
global str t = "slot text"
*SYSTEM_START
SAVE DNO=1 VAR=v
SAVE DNO=2 VAR=t
SAVE DNO=1023 VAR=v
SAVE SLOT=0
SAVE DNO=1 VAR=t
SAVE SLOT=499
SAVE SLOT=99999
SAVE NAME="slots"
EXIT
)",
                                    InDir(dir));
  ExpectClean(first);
  const Bytes& slot0 = MemorySlot(0);
  ASSERT_GE(slot0.size(), kFirstBlockPosition);
  EXPECT_EQ(LoadU32(slot0.data() + 8), 3u);  // blocks 1, 2 and 1023
  // Block 1023's table entry sits at 16 + 4 * 1022.
  EXPECT_NE(LoadU32(slot0.data() + 16 + 4 * 1022), 0u);
  const Bytes saved_slot0 = slot0, saved_slot499 = MemorySlot(499);

  // A new run starts with empty slots; loading block 1024 brings them back.
  const SaveRun second = RunSaveGame(R"(global int v = 0
global str t = ""
global str u = ""
global int w = 0
*SYSTEM_START
LOAD NAME="slots" DNO=1024
LOAD SLOT=0 DNO=1 VAR=v
LOAD SLOT=0 DNO=2 VAR=t
LOAD SLOT=499 DNO=1 VAR=u
LOAD SLOT=0 DNO=1023 VAR=w
EXIT
)",
                                     InDir(dir));
  ExpectClean(second);
  EXPECT_EQ(second.run.Var("1000"), 11);
  EXPECT_EQ(second.run.Var("1001"), "slot text");
  EXPECT_EQ(second.run.Var("1002"), "slot text");
  EXPECT_EQ(second.run.Var("1003"), 11);
  // After block 1024 restores them, slots 0 and 499 equal the bytes from the first run.
  EXPECT_EQ(MemorySlot(0), saved_slot0);
  EXPECT_EQ(MemorySlot(499), saved_slot499);
  // Slot 1 was never saved, so it stays empty.
  EXPECT_TRUE(MemorySlot(1).empty());
}

TEST(SaveScripts, LayersRoundTripWithExactPixelsAndDefaultProperties) {
  const image::testing::Picture picture{
      3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0x01123456}};
  const SaveRun r =
      RunSaveGame(R"(global int pixel[6]
global int props[5]
*SYSTEM_START
CG NAME="p" IMAGE="cg\\sample.png" ORDER=3
SAVE DNO=4 LAYER="p" NAME="layer"
CG NAME="p" IMAGE="" X=40 OPACITY=10
LOAD NAME="layer" DNO=4 LAYER="p"
CGINFO NAME="p" RESULT=pixel[0] WINDOWPIXEL=1 POINTX=0 POINTY=0
CGINFO NAME="p" RESULT=pixel[1] WINDOWPIXEL=1 POINTX=1 POINTY=0
CGINFO NAME="p" RESULT=pixel[2] WINDOWPIXEL=1 POINTX=2 POINTY=0
CGINFO NAME="p" RESULT=pixel[3] WINDOWPIXEL=1 POINTX=0 POINTY=1
CGINFO NAME="p" RESULT=pixel[4] WINDOWPIXEL=1 POINTX=1 POINTY=1
CGINFO NAME="p" RESULT=pixel[5] WINDOWPIXEL=1 POINTX=2 POINTY=1
CGINFO NAME="p" RESULT=props[0] WIDTH=1
CGINFO NAME="p" RESULT=props[1] HEIGHT=1
CGINFO NAME="p" RESULT=props[2] X=1
CGINFO NAME="p" RESULT=props[3] OPACITY=1
CGINFO NAME="p" RESULT=props[4] ORDER=1
EXIT
)",
                  WithFiles({{"cg/sample.png", image::testing::PngOf(picture, true)}}));
  ExpectClean(r);
  // The opaque white pixel reads -1 as a signed 32-bit value, and the fully transparent one reads
  // 0x00808080.
  EXPECT_EQ(r.run.Var("1000"), json({int32_t(0xFFFF0000), int32_t(0x8000FF00), 0x00808080, -1,
                                     int32_t(0xFF000000), 0x01123456}));
  // Width 3, height 2 and order 3; X and opacity are 0 and 256, not the 40 and 10 set after the
  // save.
  EXPECT_EQ(r.run.Var("1001"), json({3, 2, 0, 256, 3}));
}

TEST(SaveScripts, TheSaveFolderFollowsTheSystemDataAndTheCommandLine) {
  std::vector<uint8_t> sfs(128, 0), cfg(128, 0);
  // Word 21 of qvsfs.dat and word 10 of qvcfg.dat come back as sys_save_folder_mode 2 and
  // sys_settings_option 1.
  sfs[4 * 21] = 2;
  cfg[4 * 10] = 1;
  // The folder does not exist before the run, so the save has to create it two levels deep.
  const std::string elsewhere = e2e::FreshGameDirForThisTest() + "-elsewhere/deeper";
  fs::remove_all(elsewhere);
  const std::string source = R"(global str folder
global int mode
global int option
global int v = 5
global int listed = 0
global int exists = -1
global int missing = -1
*SYSTEM_START
folder = sys_save_folder
mode = sys_save_folder_mode
option = sys_settings_option
SAVE DNO=1 VAR=v NAME="here"
FILELIST FILE=sys_save_folder + "here.sd" SIZE=1 VAR=listed
FILELIST FILE=sys_save_folder + "here.sd" EXIST=1 VAR=exists
FILELIST FILE=sys_save_folder + "there.sd" EXIST=1 VAR=missing
EXIT
)";
  RunSetup setup = WithFiles({{"qvsfs.dat", sfs}, {"qvcfg.dat", cfg}});
  setup.save_folder = elsewhere;
  const SaveRun r = RunSaveGame(source, setup);
  ExpectClean(r);
  EXPECT_EQ(r.run.Var("1001"), 2);
  EXPECT_EQ(r.run.Var("1002"), 1);
  // sys_save_folder is the absolute, normalised path with backslashes and a trailing one; for
  // example, /tmp/x/deeper becomes \tmp\x\deeper\.
  std::string expected = fs::absolute(elsewhere).lexically_normal().string() + "/";
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(r.run.Var("1000"), expected);
  EXPECT_TRUE(fs::exists(elsewhere + "/here.sd"));
  // The file commands reach into the save folder by the name scripts read.
  EXPECT_EQ(r.run.Var("1004"), fs::file_size(elsewhere + "/here.sd"));
  EXPECT_EQ(r.run.Var("1005"), 1);
  EXPECT_EQ(r.run.Var("1006"), 0);

  // Without the files and the option: the game's own "save" folder.
  const SaveRun plain = RunSaveGame(source);
  ExpectClean(plain);
  EXPECT_EQ(plain.run.Var("1000"), "save\\");
  EXPECT_EQ(plain.run.Var("1001"), 0);
  EXPECT_EQ(plain.run.Var("1002"), 0);
  EXPECT_TRUE(fs::exists(plain.dir + "/save/here.sd"));
  EXPECT_EQ(plain.run.Var("1004"), fs::file_size(plain.dir + "/save/here.sd"));
  EXPECT_EQ(plain.run.Var("1005"), 1);
  EXPECT_EQ(plain.run.Var("1006"), 0);
}

// --- Crash safety ---------------------------------------------------------------------------

platform::AtomicWriteStep g_failing_step;
// Fails only the step stored in g_failing_step, returning ENOSPC; every other step succeeds.
int FailAt(platform::AtomicWriteStep step) {
  return step == g_failing_step ? ENOSPC : 0;
}

TEST(SaveScripts, ASaveThatFailsAtAnyStepLeavesTheOldFileWholeAndLoadable) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  const SaveRun first = RunSaveGame(R"(global int v = 7
*SYSTEM_START
SAVE DNO=1 VAR=v NAME="keep"
SAVE DNO=2 VAR=v NAME="keep"
EXIT
)",
                                    InDir(dir));
  ExpectClean(first);
  const std::vector<uint8_t> before = FileBytes(dir + "/save/keep.sd");
  using Step = platform::AtomicWriteStep;
  // A new block (append) and a replaced one (merge).
  for (const char* block : {"3", "1"}) {
    // Two blocks times five steps give ten failing runs against the same file.
    for (Step step :
         {Step::kCreateTemporary, Step::kWrite, Step::kFlush, Step::kClose, Step::kRename}) {
      g_failing_step = step;
      platform::SetAtomicWriteFault(FailAt);
      const SaveRun failed = RunSaveGame(std::string(R"(global int v = 8
*SYSTEM_START
SAVE VAR=v NAME="keep" DNO=)") + block + "\nEXIT\n",
                                         InDir(dir));
      // Cleared right after each run, so the later load and other tests write normally.
      platform::SetAtomicWriteFault(nullptr);
      SCOPED_TRACE(std::string("block ") + block + ", step " + std::to_string(int(step)));
      EXPECT_EQ(failed.run.ErrorId(), 102140);
      // The error text carries the errno value, 28, and its message.
      EXPECT_NE(failed.run.ErrorText().find("28"), std::string::npos) << failed.run.ErrorText();
      EXPECT_NE(failed.run.ErrorText().find("No space left on device"), std::string::npos);
      // keep.sd is byte for byte the first run's file, and no temporary file is left beside it.
      EXPECT_EQ(FileBytes(dir + "/save/keep.sd"), before);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(dir + "/save"))
        names.push_back(e.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{"keep.sd"});
    }
  }
  const SaveRun load = RunSaveGame(R"(global int v = 0
*SYSTEM_START
LOAD NAME="keep" DNO=2 VAR=v
EXIT
)",
                                   InDir(dir));
  ExpectClean(load);
  // Block 2 still loads 7 after all ten failed saves.
  EXPECT_EQ(load.run.Var("1000"), 7);
}

TEST(SaveScripts, SomethingElseUnderTheFileNameIsNeverReplaced) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  // A directory sits where taken.sd would be written.
  fs::create_directories(dir + "/save/taken.sd/inner");
  const SaveRun r = RunSaveGame(R"(global int v = 1
*SYSTEM_START
SAVE DNO=1 VAR=v NAME="taken"
EXIT
)",
                                InDir(dir));
  EXPECT_EQ(r.run.ErrorId(), 102140);
  EXPECT_NE(r.run.ErrorText().find("taken.sd"), std::string::npos) << r.run.ErrorText();
  // The save fails with the failed-write id and leaves the directory in place.
  EXPECT_TRUE(fs::is_directory(dir + "/save/taken.sd/inner"));
}

}  // namespace
}  // namespace corvane::save
