// Packs written by the pack builder's library and read by the runtime: discovery, update packs,
// duplicates, hash collisions, damage and repair, malformed indexes and the embedded pack.
#include <cstring>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "resource_fixture.h"
#include "runtime/diag.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"

namespace corvane::resource::testing {
namespace {

using PacksTest = ResourceTest;

// Two entry names with the same MurmurHash2 (found by a birthday search).
constexpr const char* kCollidingA = "col\\0136570.txt";
// Builds packs in memory with the pack builder's library and writes them into the scratch game
// folder. The tests then check what LoadPackIndex, FindFile and ReadFoundFile make of them. Packs
// are found in the start folder and its pac folder, and update packs override earlier entries by
// their number. A name stored twice in base packs stops start-up with an error id. Damaged data is
// repaired from parity when one 1024-byte block is hit and read as an error otherwise. Malformed
// indexes fail the load with one dialog, and the embedded-pack tests use a program file with a
// pack appended.
constexpr const char* kCollidingB = "col\\0164466.txt";

// (i * 7 + i / 13) & 0xFF adds one extra step every 13 bytes; for example, i = 13 gives 91 + 1 =
// 92.
std::string Patterned(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
  return text;
}

// The descriptor of an entry inside a pack built in memory.
pack::EntryDescriptor Descriptor(const std::vector<uint8_t>& bytes, const std::string& name) {
  // Reads with the builder's own index reader, so positions match those the runtime uses; a
  // missing name records a failure and returns a default descriptor.
  pack::PackHeader header;
  std::vector<packtool::EntryInfo> entries;
  std::string error;
  EXPECT_TRUE(packtool::ReadPackIndex(bytes, &header, &entries, &error)) << error;
  for (const auto& e : entries) {
    if (e.entry.name == name) return e.entry.descriptor;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

uint64_t DataPosition(const std::vector<uint8_t>& bytes, const std::string& name) {
  return Descriptor(bytes, name).data_position;
}

TEST_F(PacksTest, StoredAndCompressedEntriesReadBackWithTheirTypes) {
  std::string big = std::string(20000, 'a') + "end";
  // The 20003-byte entry is compressed by default and carries type 2, which FindFile hands back in
  // request.type.
  WritePack("data.qpf", {Entry("qvbin\\qvcfg.qbn", "config"), Entry("cg\\bg01.png", big, 2)});
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_TRUE(IsPackMode());
  FileSourceKind kind;
  EXPECT_EQ(Read("qvbin\\qvcfg.qbn", &kind), "config");
  EXPECT_EQ(kind, FileSourceKind::kPackEntry);
  FileRequest request;
  // FindFile's result here equals the entry's type 2, while Read treats any positive result as
  // found.
  ASSERT_EQ(FindFile(&request, "cg\\bg01.png", true), 2);
  EXPECT_EQ(request.type, 2);
  EXPECT_EQ(Read("cg\\bg01.png"), big);
  // The hash is taken over the bytes as requested: the engine lower-cases names first.
  EXPECT_EQ(Read("CG\\BG01.PNG"), "<missing>");
  EXPECT_EQ(FirstErrorId(), 0);
}

TEST_F(PacksTest, PackModeNeedsTheConfigurationInAPack) {
  // Only cg\a.png is packed, without qvbin\qvcfg.qbn, so the pack registers but pack mode stays
  // off.
  WritePack("data.qpf", {Entry("cg\\a.png", "x")});
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_FALSE(IsPackMode());
}

TEST_F(PacksTest, PacksAreFoundInTheStartFolderAndItsPacFolderOnly) {
  WritePack("one.QPF", {Entry("a.txt", "1")});
  WritePack("PAC/two.qpf", {Entry("b.txt", "2")});
  // Only the direct pac folder is searched, so pac/deeper/pac and other/ are skipped; PAC and .QPF
  // show that folder and file names match regardless of case.
  WritePack("pac/deeper/pac/three.qpf", {Entry("c.txt", "3")});
  WritePack("other/four.qpf", {Entry("d.txt", "4")});
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(PackCount(), 2);
  EXPECT_EQ(Read("a.txt"), "1");
  EXPECT_EQ(Read("b.txt"), "2");
  EXPECT_EQ(Read("c.txt"), "<missing>");
  EXPECT_EQ(Read("d.txt"), "<missing>");
}

TEST_F(PacksTest, UpdatePacksReplaceEarlierEntriesInNumberOrder) {
  struct Case {
    std::vector<std::string> updates;  // pack files holding a.txt, besides base.qpf
    std::string expected;
  };
  // A higher update number wins (5 over 2, names compared without case); with equal numbers the
  // copy in pac wins over the one in the start folder.
  const Case cases[] = {
      {{}, "base"},
      {{"update2.qpf"}, "update2.qpf"},
      {{"update5.qpf", "Update2.QPF"}, "update5.qpf"},
      {{"update3.qpf", "pac/update3.qpf"}, "pac/update3.qpf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case starts from an empty folder and a reset engine, with the game folder set again.
    std::filesystem::remove_all(folder_);
    ResetAll();
    SetGameFolder(folder_.string());
    WritePack("base.qpf", {Entry("a.txt", "base"), Entry("b.txt", "untouched")});
    for (const auto& u : c.updates) WritePack(u, {Entry("a.txt", u)});
    ASSERT_EQ(LoadPackIndex(), 0);
    EXPECT_EQ(Read("a.txt"), c.expected);
    EXPECT_EQ(Read("b.txt"), "untouched");
    EXPECT_EQ(FirstErrorId(), 0);
  }
}

TEST_F(PacksTest, TheSameNameTwiceOutsideUpdatePacksStopsStartUp) {
  WritePack("a.qpf", {Entry("same.txt", "1")});
  WritePack("b.qpf", {Entry("same.txt", "2")});
  EXPECT_EQ(LoadPackIndex(), -1);
  EXPECT_EQ(FirstErrorId(), 104150);
  EXPECT_NE(runtime::FirstError().text.find("same.txt"), std::string::npos);
}

TEST_F(PacksTest, NamesWithTheSameHashAreBothFound) {
  // Without this check the test could pass without ever exercising a collision.
  ASSERT_EQ(MurmurHash2(kCollidingA, std::strlen(kCollidingA)),
            MurmurHash2(kCollidingB, std::strlen(kCollidingB)));
  // In one pack, and across a base pack and an update pack (which must not disable the other).
  WritePack("a.qpf", {Entry(kCollidingA, "first"), Entry(kCollidingB, "second")});
  WritePack("b.qpf", {Entry("x.txt", "x")});
  WritePack("update1.qpf", {Entry("x.txt", "new x")});
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(Read(kCollidingA), "first");
  EXPECT_EQ(Read(kCollidingB), "second");
  EXPECT_EQ(Read("x.txt"), "new x");

  ResetAll();
  std::filesystem::remove_all(folder_);
  WritePack("a.qpf", {Entry(kCollidingA, "first")});
  // An update entry with A's hash but another name must not hide A in the base pack.
  WritePack("update4.qpf", {Entry(kCollidingB, "second")});
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(Read(kCollidingA), "first");
  EXPECT_EQ(Read(kCollidingB), "second");
}

TEST_F(PacksTest, RegistrationChecksMagicVersionAndLimits) {
  // Text with no pack header is skipped without an error, so only oldest.qpf is counted.
  WriteBytes("notapack.qpf", Bytes("this is no pack at all, just text padding it out"));
  pack::PackWriteOptions old;
  // 234 loads, while 233 and -1 below fail the load with the same id.
  old.version = 234;
  WritePack("oldest.qpf", {Entry("a.txt", "a")}, old);
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(PackCount(), 1);
  EXPECT_EQ(Read("a.txt"), "a");

  for (int32_t version : {233, -1}) {
    ResetAll();
    old.version = version;
    WritePack("oldest.qpf", {Entry("a.txt", "a")}, old);
    EXPECT_EQ(LoadPackIndex(), -1);
    EXPECT_EQ(FirstErrorId(), 104120);
  }
}

// A too-old update pack records its error, but LoadPackIndex still returns 0, the quit flag stays
// clear and the base entry is served.
TEST_F(PacksTest, AFailingUpdatePackIsReportedButStartUpGoesOn) {
  WritePack("base.qpf", {Entry("a.txt", "base")});
  pack::PackWriteOptions old;
  old.version = 233;
  WritePack("update1.qpf", {Entry("a.txt", "update")}, old);
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(FirstErrorId(), 104120);
  EXPECT_FALSE(runtime::QuitFlag());
  EXPECT_EQ(Read("a.txt"), "base");
}

TEST_F(PacksTest, NinetyNinePacksRegisterAndAHundredthStopsStartUp) {
  // small is written only after the reset, as a hundredth pack file beside the 99 still on disk.
  std::vector<uint8_t> small = BuildPack({Entry("x", "x")});
  for (int i = 0; i < 99; ++i) {
    std::vector<uint8_t> bytes = BuildPack({Entry("f" + std::to_string(i), "x")});
    WriteBytes("p" + std::to_string(i) + ".qpf", bytes);
  }
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(PackCount(), 99);
  EXPECT_EQ(Read("f98"), "x");
  ResetAll();
  WriteBytes("p99.qpf", small);
  EXPECT_EQ(LoadPackIndex(), -1);
  EXPECT_EQ(FirstErrorId(), 104130);
}

TEST_F(PacksTest, MalformedIndexesStopStartUpWithoutReadingPastThem) {
  std::vector<uint8_t> good = BuildPack({Entry("name.txt", "data")});
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  };
  // The u32 at byte 12 is the index size and the one at byte 8 the entry count; the last case
  // truncates the file to 40 bytes.
  const Case cases[] = {
      {"index size past the file", [](std::vector<uint8_t>& b) { StoreU32(&b[12], 1u << 30); }},
      {"name past the index", [](std::vector<uint8_t>& b) { StoreU32(&b[12], 10); }},
      {"more entries than the index holds", [](std::vector<uint8_t>& b) { StoreU32(&b[8], 2); }},
      {"header cut short", [](std::vector<uint8_t>& b) { b.resize(40); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    platform_.ClearDialogs();
    // Each case damages a fresh copy of the good pack.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    WriteBytes("bad.qpf", bytes);
    EXPECT_EQ(LoadPackIndex(), -1);
    // Each case must show exactly one dialog, holding the pack-examination failure text.
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_NE(Dialogs()[0].find(Sjis("パックファイルの調査に失敗しました。")), std::string::npos);
    // The failure is the run's error, so that --dump-vars names it.
    ASSERT_TRUE(runtime::AnyErrorReported());
    EXPECT_EQ(runtime::FirstError().text, Sjis("パックファイルの調査に失敗しました。"));
  }
}

TEST_F(PacksTest, EntriesPointingOutsideThePackAreDamagedNotRead) {
  std::vector<uint8_t> bytes = BuildPack({Entry("a.txt", std::string(3000, 'q'))});
  // kHeaderSize plus the 4-byte hash, the length byte, the 5 bytes of a.txt and one more byte
  // reach the compression byte; the uncompressed size, stored size and data position follow 1, 5
  // and 9 bytes after it.
  size_t descriptor = pack::kHeaderSize + 4 + 1 + 5 + 1;  // the compression byte of the entry
  struct Case {
    const char* what;
    size_t offset;  // from the compression byte
    uint32_t value;
  };
  const Case cases[] = {
      {"data position past the end", 9, 0x7FFFFFF0},
      {"stored size past the end", 5, 0x7FFFFFF0},
      {"absurd uncompressed size", 1, 0xFFFFFFF0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    std::vector<uint8_t> damaged = bytes;
    StoreU32(&damaged[descriptor + c.offset], c.value);
    WriteBytes("data.qpf", damaged);
    // The index still loads; the bad descriptor shows only when the entry is read, which fails
    // with an error.
    ASSERT_EQ(LoadPackIndex(), 0);
    EXPECT_EQ(Read("a.txt"), "<error>");
    EXPECT_EQ(FirstErrorId(), 104100);
  }
}

TEST_F(PacksTest, DamagedEntriesAreRepairedFromParityOrRejected) {
  // 10 * 1024 - 300 = 9940 bytes: nine full 1024-byte blocks and a last one of 724.
  std::string text = Patterned(10 * 1024 - 300);  // ten blocks, the last one short
  pack::PackWriteOptions stored;
  stored.compress = false;
  pack::PackWriteOptions bare = stored;
  bare.repair = false;
  struct Case {
    const char* what;
    pack::PackWriteOptions options;
    int64_t flip;  // offset into the stored bytes; negative: from their end
    bool readable;
  };
  const Case cases[] = {
      {"stored, block 3", stored, 3 * 1024 + 17, true},
      {"stored, short last block", stored, 9 * 1024 + 5, true},
      // Damage to the stream's check value always makes inflate fail, so repair must run.
      {"compressed, check value", pack::PackWriteOptions{}, -2, true},
      {"stored without repair data", bare, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    std::vector<uint8_t> bytes = BuildPack({Entry("f.bin", text)}, c.options);
    pack::EntryDescriptor d = Descriptor(bytes, "f.bin");
    // Confirms the options took effect, so each case damages the kind of data it names.
    ASSERT_EQ(d.compression, c.options.compress ? pack::kZlib : pack::kStored);
    // A negative flip counts back from the stored size; -2 hits the second-to-last stored byte,
    // inside zlib's trailing check value.
    int64_t at = c.flip >= 0 ? c.flip : int64_t{d.stored_size} + c.flip;
    // XOR with 0x5A changes four bits of a single byte, so only one block is hit.
    bytes[d.data_position + at] ^= 0x5A;
    WriteBytes("data.qpf", bytes);
    ASSERT_EQ(LoadPackIndex(), 0);
    if (c.readable) {
      EXPECT_EQ(Read("f.bin"), text);
      EXPECT_EQ(FirstErrorId(), 0);
    } else {
      EXPECT_EQ(Read("f.bin"), "<error>");
      EXPECT_EQ(FirstErrorId(), 104100);
    }
  }
}

TEST_F(PacksTest, TwoDamagedBlocksAreBeyondRepair) {
  // 4096 bytes fill exactly four blocks; offsets 10 and 1034 fall in blocks 0 and 1.
  std::string text = Patterned(4096);
  pack::PackWriteOptions stored;
  stored.compress = false;
  std::vector<uint8_t> bytes = BuildPack({Entry("f.bin", text)}, stored);
  uint64_t at = DataPosition(bytes, "f.bin");
  bytes[at + 10] ^= 1;
  bytes[at + 1024 + 10] ^= 1;
  WriteBytes("data.qpf", bytes);
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(Read("f.bin"), "<error>");
  EXPECT_EQ(FirstErrorId(), 104100);
}

class EmbeddedPackTest : public ResourceTest {
 protected:
  // A stand-in program file with the pack appended; returns its path.
  std::string WriteProgram(const std::vector<pack::PackInput>& files) {
    // The program image is 5000 bytes of 0x90, with the pack appended after them.
    std::vector<uint8_t> program(5000, 0x90), out;
    std::string error;
    EXPECT_TRUE(pack::AppendPackToProgram(program, BuildPack(files), false, &out, &error));
    WriteBytes("program/runtime", out);
    return Path("program/runtime");
  }
};

// With an embedded pack, update1.qpf and other.qpf stay out of the index. Even with loose files
// preferred in both modes, b.txt is read from the embedded pack.
TEST_F(EmbeddedPackTest, TheEmbeddedPackIsTheOnlyPackAndWinsOverLooseFiles) {
  std::string program = WriteProgram({Entry("a.txt", "embedded"), Entry("b.txt", "b")});
  WritePack("update1.qpf", {Entry("a.txt", "update")});
  WritePack("other.qpf", {Entry("c.txt", "c")});
  WriteLoose("b.txt", "loose");
  LookupSettings settings;
  settings.loose_first_packed = true;
  settings.loose_first_development = true;
  SetLookupSettings(settings);
  ASSERT_EQ(DetectEmbeddedPackIn(program), 0);
  EXPECT_TRUE(HasEmbeddedPack());
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_TRUE(IsPackMode());
  EXPECT_EQ(PackCount(), 1);
  EXPECT_EQ(Read("a.txt"), "embedded");
  EXPECT_EQ(Read("b.txt"), "b");
  EXPECT_EQ(Read("c.txt"), "<missing>");
}

TEST_F(EmbeddedPackTest, ProgramsWithoutAPackOrWithABrokenMarkRunFromLooseFiles) {
  WriteBytes("plain", std::vector<uint8_t>(100, 1));
  ASSERT_EQ(DetectEmbeddedPackIn(Path("plain")), 0);
  EXPECT_FALSE(HasEmbeddedPack());

  std::vector<uint8_t> zero(100, 1);
  // The last eight bytes are a four-byte value and the QVRS mark; a value of 0 makes detection
  // fail with a dialog.
  zero.insert(zero.end(), {0, 0, 0, 0, 'Q', 'V', 'R', 'S'});
  WriteBytes("zero", zero);
  EXPECT_EQ(DetectEmbeddedPackIn(Path("zero")), -1);
  ASSERT_FALSE(Dialogs().empty());
  EXPECT_NE(Dialogs().back().find("FS"), std::string::npos);
  // The failure is the run's error, so that the variable dump names it.
  EXPECT_TRUE(runtime::AnyErrorReported());
  EXPECT_EQ(runtime::FirstError().text, "FS");

  std::vector<uint8_t> no_header(100, 1);
  // The same mark after a value of 50 leads to no pack header, so detection succeeds with no
  // embedded pack.
  no_header.insert(no_header.end(), {50, 0, 0, 0, 'Q', 'V', 'R', 'S'});
  WriteBytes("noheader", no_header);
  EXPECT_EQ(DetectEmbeddedPackIn(Path("noheader")), 0);
  EXPECT_FALSE(HasEmbeddedPack());
}

}  // namespace
}  // namespace corvane::resource::testing
