// The finder: source order and the loose-first switches, loose files matched without case on a
// case-sensitive file system, names that try to leave the game folder, normalisation and
// extension probing, the memory cache and the compiler output list.
#include "resource_fixture.h"
#include "runtime/diag.h"

namespace corvane::resource::testing {
namespace {

using LookupTest = ResourceTest;

// A pack holding qvbin\qvcfg.qbn puts the finder in pack mode. Pack mode heeds only
// loose_first_packed, and otherwise only loose_first_development applies. For example, {true,
// true, false} gives "packed".
TEST_F(LookupTest, LooseFirstSwitchesChooseBetweenPackAndLooseFile) {
  struct Case {
    bool config_in_pack;  // pack mode
    bool loose_first_development;
    bool loose_first_packed;
    const char* expected;
  };
  const Case cases[] = {
      {true, false, false, "packed"}, {true, false, true, "loose"},
      {true, true, false, "packed"},  {false, false, false, "packed"},
      {false, true, false, "loose"},  {false, false, true, "packed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.config_in_pack << c.loose_first_development << c.loose_first_packed);
    // Each case rebuilds its pack and loose file from nothing.
    ResetAll();
    std::vector<pack::PackInput> files = {Entry("cg\\a.png", "packed")};
    if (c.config_in_pack) files.push_back(Entry("qvbin\\qvcfg.qbn", "cfg"));
    WritePack("data.qpf", files);
    WriteLoose("cg/a.png", "loose");
    ASSERT_EQ(LoadPackIndex(), 0);
    ASSERT_EQ(IsPackMode(), c.config_in_pack);
    LookupSettings settings;
    settings.loose_first_development = c.loose_first_development;
    settings.loose_first_packed = c.loose_first_packed;
    SetLookupSettings(settings);
    EXPECT_EQ(Read("cg\\a.png"), c.expected);
  }
}

TEST_F(LookupTest, LooseFilesMatchWithoutCaseAndWithJapaneseNames) {
  WriteLoose("QVBin/QvC.QBN", "commands");
  WriteLoose("画像/背景.PNG", "picture");
  FileSourceKind kind;
  EXPECT_EQ(Read("qvbin\\qvc.qbn", &kind), "commands");
  EXPECT_EQ(kind, FileSourceKind::kLooseFile);
  EXPECT_EQ(Read("QVBIN/qvc.qbn"), "commands");
  EXPECT_EQ(Read(Sjis("画像\\背景.png")), "picture");
  FileRequest request;
  // FindFile returns 1 for a loose file. The type comes from the extension, matched without case,
  // as .PNG here shows.
  ASSERT_EQ(FindFile(&request, Sjis("画像\\背景.png"), true), 1);
  EXPECT_EQ(request.type, kFilePng);
  // A folder is not a file.
  EXPECT_EQ(Read("qvbin"), "<missing>");
}

TEST_F(LookupTest, NamesCannotLeaveTheGameFolder) {
  WriteLoose("game/inside.txt", "inside");
  WriteLoose("secret.txt", "secret");
  // The game folder is a subfolder, so secret.txt sits one level above it.
  SetGameFolder(Path("game"));
  EXPECT_EQ(Read("inside.txt"), "inside");
  for (const char* name : {"..\\secret.txt", "../secret.txt", "sub\\..\\..\\secret.txt",
                           "\\secret.txt", "/etc/passwd", "C:\\secret.txt", "c:secret.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindLooseFile(name), "");
    EXPECT_EQ(Read(name), "<missing>");
    FileRequest request;
    std::string found;
    // 1 is also the not-found result in the probe table below, so escaping names look missing, not
    // refused.
    EXPECT_EQ(FindResourceFile(&request, &found, name, static_cast<int>(ProbeMode::kAny)), 1);
  }
}

TEST_F(LookupTest, AbsoluteNamesInsideTheGameFolderAreFound) {
  WriteLoose("game/cg/a.png", "picture");
  WriteLoose("secret.txt", "secret");
  SetGameFolder(Path("game"));
  // The game folder as scripts read it from the folder system variable: "\" separators.
  std::string folder = Path("game");
  // Turns "/" separators into "\" to match what scripts see.
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Read(folder + "\\CG\\A.png"), "picture");
  EXPECT_EQ(Read(Path("game") + "/cg/a.png"), "picture");
  // The prefix must be the whole folder, and what follows it still may not climb out.
  EXPECT_EQ(Read(folder + "\\..\\secret.txt"), "<missing>");
  // A prefix that is not the whole folder, such as ".../gamex", does not count as inside it.
  EXPECT_EQ(Read(folder + "x\\cg\\a.png"), "<missing>");
  // The absolute path to a file beside the game folder is refused like a relative climb.
  EXPECT_EQ(Read(Path("secret.txt")), "<missing>");
}

TEST_F(LookupTest, ResourceNamesAreNormalisedBeforeLookup) {
  // Dot segments are resolved, "/" becomes "\", and letters are lowered.
  EXPECT_EQ(NormaliseResourceName("cg/./a/../b.png"), "cg\\b.png");
  EXPECT_EQ(NormaliseResourceName("CG\\Sub\\X.PNG"), "cg\\sub\\x.png");
  // "ソ" is 0x83 0x5C: its second byte must stay a back-slash code, not become "/".
  std::string so = Sjis("ソ");
  // Guards the premise that the second byte of "ソ" is 0x5C.
  ASSERT_EQ(so, "\x83\x5C");
  EXPECT_EQ(NormaliseResourceName("CG\\" + so + ".png"), "cg\\" + so + ".png");
}

TEST_F(LookupTest, ImageAndSoundExtensionsAreProbedInTheConfiguredOrder) {
  WriteLoose("cg/bg01.png", "png");
  WriteLoose("cg/bg01.bmp", "bmp");
  WriteLoose("cg/only.bmp", "bmp");
  WriteLoose("se/click.wav", "wav");
  WriteLoose("se/click.ogg", "ogg");
  LookupSettings settings;
  // With these orders, png is probed before bmp and wav before ogg, as the cases confirm.
  settings.image_extension_order[0] = 1;
  settings.image_extension_order[1] = 2;
  settings.sound_extension_order[0] = 2;
  settings.sound_extension_order[1] = 1;
  SetLookupSettings(settings);
  struct Case {
    const char* name;
    ProbeMode mode;
    int result;
    const char* found;
  };
  // An explicit extension skips probing. kAny never probes, so a bare name fails with 1 while the
  // full name is found.
  const Case cases[] = {
      {"CG\\Bg01", ProbeMode::kImage, 0, "cg\\bg01.png"},
      {"cg/only", ProbeMode::kImage, 0, "cg\\only.bmp"},
      {"cg\\bg01.bmp", ProbeMode::kImage, 0, "cg\\bg01.bmp"},
      {"cg\\missing", ProbeMode::kImage, 1, ""},
      {"se\\click", ProbeMode::kSound, 0, "se\\click.wav"},
      {"se\\click.ogg", ProbeMode::kSound, 0, "se\\click.ogg"},
      {"cg\\bg01", ProbeMode::kAny, 1, ""},
      {"cg\\bg01.png", ProbeMode::kAny, 0, "cg\\bg01.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileRequest request;
    std::string found;
    EXPECT_EQ(FindResourceFile(&request, &found, c.name, static_cast<int>(c.mode)), c.result);
    EXPECT_EQ(found, c.found);
  }
  FileRequest request;
  std::string found;
  // A mode value outside those the cases use returns -1, not a lookup result.
  EXPECT_EQ(FindResourceFile(&request, &found, "cg\\bg01", 5), -1);
}

TEST_F(LookupTest, MemoryCacheAndCompilerOutputComeBeforePacksAndLooseFiles) {
  WritePack("data.qpf", {Entry("a.png", "packed", kFilePng), Entry("b.png", "packed")});
  WriteLoose("a.png", "loose");
  ASSERT_EQ(LoadPackIndex(), 0);
  SetCompilerOutput({{"A.PNG", Bytes("compiled")}, {"b.png", Bytes("compiled b")}});
  FileRequest request;
  // FindFile returns 3 for compiler output, matched without case: "A.PNG" is found by "a.png".
  // Compiler output wins over both the pack and the loose file.
  ASSERT_EQ(FindFile(&request, "a.png", true), 3);
  EXPECT_EQ(request.type, 0);  // compiler output carries no type, whatever the name says
  EXPECT_EQ(Read("a.png"), "compiled");

  // An entry cached in group 2 wins over compiler output. FindFile returns 4 with the group, and
  // the type comes from the cache entry.
  AddToMemoryCache(2, {"a.png", Bytes("cached"), kFileBmp});
  ASSERT_EQ(FindFile(&request, "A.png", true), 4);
  EXPECT_EQ(request.cache_group, 2);
  EXPECT_EQ(request.type, kFileBmp);
  EXPECT_EQ(Read("a.png"), "cached");
  // b.png, which is not cached, still comes from compiler output over the pack.
  EXPECT_EQ(Read("b.png"), "compiled b");
}

TEST_F(LookupTest, ReadersReturnFreshBuffersAndReportFailures) {
  WriteLoose("empty.dat", "");
  FileRequest request;
  ASSERT_EQ(FindFile(&request, "empty.dat", false), 1);
  // Even a zero-byte file yields result 0 and a non-null buffer.
  ASSERT_EQ(ReadFoundFile(&request, "empty.dat"), 0);
  EXPECT_EQ(request.size, 0);
  EXPECT_NE(request.data, nullptr);

  FileRequest nothing;
  // A request that FindFile never filled gives 254.
  EXPECT_EQ(ReadFoundFile(&nothing, "x"), 254);

  // The loose file vanished between the lookup and the read.
  WriteLoose("gone.dat", "x");
  FileRequest gone;
  ASSERT_EQ(FindFile(&gone, "gone.dat", false), 1);
  std::filesystem::remove(Path("gone.dat"));
  // Folder listings are cached; invalidating them makes the read see the removal, and it fails
  // with -3 and reports 104010.
  InvalidateFolderListings();
  EXPECT_EQ(ReadFoundFile(&gone, "gone.dat"), -3);
  EXPECT_EQ(FirstErrorId(), 104010);
}

TEST_F(LookupTest, LoadersReportTheThreeLookupOutcomes) {
  std::vector<uint8_t> out;
  // A name found nowhere reports 104060.
  EXPECT_FALSE(ReadGameFileOrReport("qvbin\\qvt.qbn", &out));
  EXPECT_EQ(FirstErrorId(), 104060);

  ResetAll();
  WritePack("data.qpf", {Entry("qvbin\\qvt.qbn", "t")});
  ASSERT_EQ(LoadPackIndex(), 0);
  // The index loaded earlier still names the entry, so the read reaches the deleted pack, fails
  // with 901040 and names data.qpf in the error text.
  std::filesystem::remove(Path("data.qpf"));
  EXPECT_FALSE(ReadGameFileOrReport("qvbin\\qvt.qbn", &out));
  EXPECT_EQ(FirstErrorId(), 901040);
  EXPECT_NE(runtime::FirstError().text.find("data.qpf"), std::string::npos);
}

}  // namespace
}  // namespace corvane::resource::testing
