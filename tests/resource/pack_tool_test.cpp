// The pack builder's commands on real folders: create from a folder, extract without leaving the
// target folder, verify damaged packs, and append a pack to a program the runtime then reads.
#include <algorithm>

#include "resource_fixture.h"
#include "runtime/diag.h"

namespace corvane::resource::testing {
namespace {

using PackToolTest = ResourceTest;

// Each test drives the pack builder's library on a scratch folder, then checks the result with the
// builder's own index reader or with the runtime. CreatePack names entries by lower-cased relative
// paths joined with backslashes. It compresses 4000 repeated bytes with zlib and stores the 8-byte
// "commands" as is. ExtractPack writes entries back under a target folder, with forward-slash
// paths on disk. VerifyPack ends its report with a count of intact, repairable and damaged
// entries. AppendPack produces a program that DetectEmbeddedPackIn and LoadPackIndex read like any
// pack.
TEST_F(PackToolTest, CreateNamesEntriesByTheirLowerCasedRelativePaths) {
  WriteLoose("src/QVBin/QVC.qbn", "commands");
  WriteLoose("src/CG/背景.PNG", std::string(4000, 'p'));
  std::string error;
  ASSERT_TRUE(packtool::CreatePack(Path("src"), Path("game.qpf"), {}, &error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(packtool::ReadFile(Path("game.qpf"), &bytes));
  pack::PackHeader header;
  std::vector<packtool::EntryInfo> entries;
  ASSERT_TRUE(packtool::ReadPackIndex(bytes, &header, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].entry.name, Sjis("cg\\背景.png"));
  EXPECT_EQ(entries[0].entry.type, kFilePng);
  EXPECT_EQ(entries[0].entry.descriptor.compression, pack::kZlib);
  EXPECT_EQ(entries[1].entry.name, "qvbin\\qvc.qbn");
  EXPECT_EQ(entries[1].entry.descriptor.compression, pack::kStored);  // zlib would not help

  ASSERT_TRUE(packtool::ExtractPack(bytes, Path("out"), &error)) << error;
  std::vector<uint8_t> extracted;
  ASSERT_TRUE(packtool::ReadFile(Path("out/cg/背景.png"), &extracted));
  EXPECT_EQ(extracted, Bytes(std::string(4000, 'p')));
}

// Each name climbs above the target, starts at a root, names a drive or holds a colon in a
// component.
TEST_F(PackToolTest, ExtractRefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"..\\escaped.txt", "a\\..\\..\\escaped.txt", "\\escaped.txt",
                           "/escaped.txt", "c:\\escaped.txt", "a\\b:c.txt"}) {
    SCOPED_TRACE(name);
    // Every case rebuilds the pack with one harmless entry beside the bad one.
    std::vector<uint8_t> bytes = BuildPack({Entry("fine.txt", "ok"), Entry(name, "evil")});
    std::string error;
    EXPECT_FALSE(packtool::ExtractPack(bytes, Path("out/inner"), &error));
    EXPECT_NE(error.find("leaves the folder"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Path("out/escaped.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));
  }
}

TEST_F(PackToolTest, VerifyTellsRepairableFromDamagedEntries) {
  std::string text(5000, 'v');
  // i * 13 cut to a byte repeats every 256 bytes; with compress off the entries are stored, so a
  // flipped byte sits at a known data offset.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 13);
  pack::PackWriteOptions stored;
  stored.compress = false;
  std::vector<uint8_t> bytes = BuildPack({Entry("a.bin", text), Entry("b.bin", text)}, stored);
  pack::PackHeader header;
  std::vector<packtool::EntryInfo> entries;
  std::string error;
  ASSERT_TRUE(packtool::ReadPackIndex(bytes, &header, &entries, &error));
  std::vector<std::string> report;
  EXPECT_TRUE(packtool::VerifyPack(bytes, &report, &error));
  // VerifyPack returns true while no entry is damaged.
  EXPECT_EQ(report.back(), "2 entries: 2 intact, 0 repairable, 0 damaged");

  bytes[entries[0].entry.descriptor.data_position + 100] ^= 1;  // one block: repairable
  report.clear();
  EXPECT_TRUE(packtool::VerifyPack(bytes, &report, &error));
  EXPECT_EQ(report.back(), "2 entries: 1 intact, 1 repairable, 0 damaged");

  // Bytes 100 and 2000 of b.bin's stored data fall into two different repair blocks.
  uint64_t b = entries[1].entry.descriptor.data_position;
  bytes[b + 100] ^= 1;  // two blocks: beyond repair
  bytes[b + 2000] ^= 1;
  report.clear();
  // One damaged entry turns the result false, while a.bin still counts as repairable.
  EXPECT_FALSE(packtool::VerifyPack(bytes, &report, &error));
  EXPECT_EQ(report.back(), "2 entries: 0 intact, 1 repairable, 1 damaged");
}

TEST_F(PackToolTest, AppendedPackIsReadByTheRuntime) {
  WriteBytes("runtime", std::vector<uint8_t>(3000, 0xCC));
  WritePack("game.qpf", {Entry("qvbin\\qvcfg.qbn", "embedded config")});
  std::string error;
  // The bundle is the 3000-byte runtime with the pack written after it.
  ASSERT_TRUE(packtool::AppendPack(Path("runtime"), Path("game.qpf"), Path("bundle"), &error))
      << error;
  // A program that already carries a pack is refused as input, so no second pack is appended.
  EXPECT_FALSE(packtool::AppendPack(Path("bundle"), Path("game.qpf"), Path("twice"), &error));
  // With the loose pack deleted, the embedded copy is the only place the entry can come from.
  std::filesystem::remove(Path("game.qpf"));
  // Detection runs first; the index load then registers the pack it found.
  ASSERT_EQ(DetectEmbeddedPackIn(Path("bundle")), 0);
  ASSERT_EQ(LoadPackIndex(), 0);
  EXPECT_EQ(Read("qvbin\\qvcfg.qbn"), "embedded config");
  EXPECT_TRUE(ProgramCarriesPack(Path("bundle")));
  EXPECT_FALSE(ProgramCarriesPack(Path("runtime")));
}

// The tool and the runtime agree: a base pack may not store a name twice, an update pack may.
TEST_F(PackToolTest, VerifyReportsANameStoredTwiceAsTheRuntimeDoes) {
  std::vector<uint8_t> bytes = BuildPack({Entry("a.bin", "one"), Entry("b.bin", "two")});
  pack::PackHeader header;
  std::vector<packtool::EntryInfo> entries;
  std::string error;
  ASSERT_TRUE(packtool::ReadPackIndex(bytes, &header, &entries, &error));
  // The second entry takes the first one's hash and stored name (both names are 5 bytes).
  const size_t from = pack::kHeaderSize + entries[0].entry.offset;
  const size_t to = pack::kHeaderSize + entries[1].entry.offset;
  // 4 + 1 + 5 covers the 4-byte hash, the length byte and the 5-byte name, so b.bin's index record
  // now repeats a.bin's.
  std::copy_n(bytes.begin() + from, 4 + 1 + 5, bytes.begin() + to);
  std::vector<std::string> report;
  EXPECT_FALSE(packtool::VerifyPack(bytes, &report, &error));
  EXPECT_NE(report.front().find("stored twice"), std::string::npos) << report.front();
  report.clear();
  // With the extra true argument the same bytes pass, matching the update-pack case named in the
  // comment above.
  EXPECT_TRUE(packtool::VerifyPack(bytes, &report, &error, true));
  WriteBytes("twice.qpf", bytes);
  ResetPacks();
  // twice.qpf has no update name, so the runtime refuses the duplicate at start-up, as the default
  // verify did.
  EXPECT_EQ(LoadPackIndex(), -1);
}

}  // namespace
}  // namespace corvane::resource::testing
