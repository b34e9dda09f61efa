/*
 * Tests the parser for the command-definition file that CommandDefinitionFile builds. It covers
 * the per-command argument tables, the errno texts, the named-key table, the limit of 121 commands
 * and bounds checks on damaged buffers. ParseCommandDefinitions fills a CommandDefinitionSet, and
 * InstallCommandDefinitions makes it the shared tables that CommandName, ArgumentName and the
 * other lookups read. ResetCommandDefinitions clears those tables, so tests that install must
 * reset afterwards. The remaining tests cover loading from the game folder with error reports, and
 * the range checks that CheckArgumentValue and CheckArgumentRange apply for each check code.
 */
#include "script/format/command_defs.h"

#include <gtest/gtest.h>

#include <climits>

#include "compiled_file_writer.h"
#include "platform/headless/headless_platform.h"
#include "resource/game_files.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/command_handler.h"
#include "script/vm/execution_context.h"
#include "support/loose_game_files.h"
#include "support/quiet_headless.h"

namespace corvane::script {
namespace {

using testing::ArgDef;
using testing::CommandDef;
using testing::CommandDefinitionFile;

// CG's five arguments have kinds 1, 0, 0, 2, 9 and check codes 0, 26, 12, 0, 0. CGEFFECT reuses
// CG's argument names to show that lookups go by number, not by name.
std::vector<CommandDef> SampleCommands() {
  return {
      {"NOP", {}},
      {"CG", {{"NAME", 1, 0}, {"X", 0, 26}, {"ALPHA", 0, 12}, {"EXPR", 2, 0}, {"SKIP", 9, 0}}},
      {"CGEFFECT", {{"NAME", 1, 0}, {"X", 0, 1}}},  // repeats names of command 1
  };
}

TEST(CommandDefinitions, ParsesTablesErrnoTextsAndNamedKeys) {
  CommandDefinitionSet set;
  std::string error;
  // The named-key base of 3 makes byte k of the 256-byte table equal to uint8_t(3 + k).
  ASSERT_TRUE(ParseCommandDefinitions(CommandDefinitionFile(SampleCommands(), 3), &set, &error))
      << error;
  InstallCommandDefinitions(std::move(set));

  EXPECT_EQ(CommandName(0), "NOP");
  EXPECT_EQ(ArgumentName(0, 0), "");  // a command without arguments has an empty table
  EXPECT_EQ(CommandName(1), "CG");
  EXPECT_EQ(ArgumentName(1, 1), "X");
  EXPECT_EQ(ArgumentValueKind(1, 0), 1);
  EXPECT_EQ(ArgumentValueKind(1, 3), 2);
  EXPECT_EQ(ArgumentValueKind(1, 4), 9);  // kept as written: "nothing fetched"
  EXPECT_EQ(ArgumentCheckCode(1, 1), 26);
  EXPECT_EQ(ArgumentCheckCode(2, 1), 1);  // lookups are by (command, id), never by name
  EXPECT_EQ(ArgumentName(2, 1), "X");

  // Outside the tables: empty names, nothing fetched, no check.
  EXPECT_EQ(CommandName(3), "");
  EXPECT_EQ(CommandName(-1), "");
  EXPECT_EQ(ArgumentName(1, 5), "");
  EXPECT_EQ(ArgumentValueKind(1, 5), kValueKindNone);
  EXPECT_EQ(ArgumentValueKind(120, 0), kValueKindNone);
  EXPECT_EQ(ArgumentCheckCode(1, -1), 0);

  // The writer stores texts "errno 0" through "errno 36", so 37 is past the table.
  EXPECT_EQ(ErrnoText(0), "errno 0");
  EXPECT_EQ(ErrnoText(36), "errno 36");
  EXPECT_EQ(ErrnoText(37), "");
  // Keys 147 through 402 map onto table bytes 0 through 255. Key 402 reads byte 255, which holds
  // uint8_t(258) = 2. Keys outside that span give 0.
  EXPECT_EQ(NamedKeySlot(147), 3);
  EXPECT_EQ(NamedKeySlot(402), uint8_t(3 + 255));
  EXPECT_EQ(NamedKeySlot(146), 0);
  EXPECT_EQ(NamedKeySlot(403), 0);

  // Installing builds the command table.
  EXPECT_NE(vm::CommandTable()[0], nullptr);
  // The installed tables are shared, so they are cleared here to keep them out of other tests.
  ResetCommandDefinitions();
}

TEST(CommandDefinitions, AcceptsAllCommandSlots) {
  // 121 is the largest count the parser accepts; the next test shows 122 being rejected.
  std::vector<CommandDef> commands(kMaxCommandCount, CommandDef{"C", {{"A", 0, 0}}});
  CommandDefinitionSet set;
  std::string error;
  EXPECT_TRUE(ParseCommandDefinitions(CommandDefinitionFile(commands), &set, &error)) << error;
  EXPECT_EQ(set.commands.size(), 121u);
}

// Each damaged file is parsed from a buffer of exactly its size, so AddressSanitizer would catch
// a read past its end.
TEST(CommandDefinitions, RejectsMalformedFilesWithoutReadingPastThem) {
  std::vector<uint8_t> good = CommandDefinitionFile(SampleCommands());
  // cut keeps only a prefix of the good file. with_count rewrites the 32-bit command count that
  // follows the 8-byte magic.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
  auto with_count = [&](uint32_t count) {
    std::vector<uint8_t> data = good;
    StoreU32(data.data() + 8, count);
    return data;
  };
  // One more command than the limit allows.
  std::vector<CommandDef> too_many(122, CommandDef{"C", {}});
  // Offsets into the good file: header 16, "NOP\0" + count = 5, then "CG\0" + count.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    const char* message;
  } cases[] = {
      {"empty file", {}, "shorter than its 16-byte header"},
      {"header cut", cut(12), "shorter than its 16-byte header"},
      {"more than 121 commands", CommandDefinitionFile(too_many), "122 commands"},
      {"count above 121 without data", with_count(0xFFFFFFFF), "4294967295 commands"},
      {"name without its NUL", cut(18), "command 0: the entry runs past"},
      {"argument count missing", cut(20), "command 0: the entry runs past"},
      {"argument definition cut", cut(16 + 5 + 4 + 5), "command 1, argument 0"},
      {"count runs past the data", with_count(121), "runs past the end"},
      {"errno texts cut", cut(good.size() - 256 - 3), "errno text 36"},
      {"named-key table cut", cut(good.size() - 1), "named-key table"},
  };
  for (auto& c : cases) {
    CommandDefinitionSet set;
    std::string error;
    // Moving the vector hands the parser a buffer exactly as long as the damaged data.
    EXPECT_FALSE(ParseCommandDefinitions(std::move(c.data), &set, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

class CommandDefinitionLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetErrorReporting();
    // Clearing the loose files first makes the first load in each test find no file.
    folder_.Clear();
  }
  void TearDown() override {
    ResetCommandDefinitions();
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
  }
  corvane::testing::QuietHeadless headless_;
  corvane::testing::LooseGameFiles folder_;
};

TEST_F(CommandDefinitionLoad, ReportsMissingAndMalformedFilesByName) {
  // With no file the load fails with a different id from the malformed-file case below, and the
  // message names the path it looked for.
  EXPECT_EQ(LoadCommandDefinitions(), -1);
  EXPECT_EQ(runtime::FirstError().id, 104060);
  EXPECT_NE(runtime::FirstError().text.find("qvbin\\qvc.qbn"), std::string::npos);

  runtime::ResetErrorReporting();
  std::vector<uint8_t> data = CommandDefinitionFile(SampleCommands());
  // Removing 10 bytes cuts into the trailing named-key table, so the error names that table.
  data.resize(data.size() - 10);
  folder_.Add("qvbin\\qvc.qbn", data);
  EXPECT_EQ(LoadCommandDefinitions(), -1);
  EXPECT_EQ(runtime::FirstError().id, 104070);
  EXPECT_NE(runtime::FirstError().text.find("qvbin\\qvc.qbn"), std::string::npos);
  EXPECT_NE(runtime::FirstError().text.find("named-key table"), std::string::npos);

  runtime::ResetErrorReporting();
  folder_.Add("qvbin\\qvc.qbn", CommandDefinitionFile(SampleCommands()));
  EXPECT_EQ(LoadCommandDefinitions(), 0);
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(CommandName(2), "CGEFFECT");
}

// --- Range checks ---------------------------------------------------------------------------

constexpr int64_t kHigh = int64_t(1) << 32;  // a value with high bits set and low bits 0

// For each fixed code, both bounds pass and one past either bound fails with 101000, which also
// reports the range through min and max. Only the low 32 bits are tested, as an unsigned distance
// from min. So -1, whose low bits are 0xFFFFFFFF, fails even when min is 0, while kHigh + min
// passes.
TEST(ArgumentRangeCheck, FixedRangesTestTheLowBitsAsUnsignedDistance) {
  struct Range {
    int code;
    int64_t min, max;
  } ranges[] = {
      {3, 0, 1},     {4, 0, 2},      {5, 0, 3},       {6, 1, 3},     {7, 0, 4},     {8, 0, 8},
      {9, 1, 8},     {10, 0, 15},    {11, 0, 18},     {12, 0, 256},  {13, 1, 256},  {14, 0, 512},
      {15, 0, 1024}, {16, 1, 1024},  {17, 128, 1024}, {18, 0, 2048}, {19, 1, 2048}, {20, 0, 8192},
      {21, 1, 8192}, {22, 16, 8192}, {23, 128, 8192},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE("code " + std::to_string(r.code));
    uint8_t code = uint8_t(r.code);
    EXPECT_EQ(CheckArgumentValue(code, r.min, 0, 0), 0);
    EXPECT_EQ(CheckArgumentValue(code, r.max, 0, 0), 0);
    // Only the low 32 bits count: high bits set around an in-range low part pass.
    EXPECT_EQ(CheckArgumentValue(code, kHigh + r.min, 0, 0), 0);
    EXPECT_EQ(CheckArgumentValue(code, -kHigh + r.max, 0, 0), 0);
    int64_t min = 0, max = 0;
    EXPECT_EQ(CheckArgumentValue(code, r.max + 1, 0, 0, &min, &max), 101000);
    EXPECT_EQ(min, r.min);
    EXPECT_EQ(max, r.max);
    EXPECT_EQ(CheckArgumentValue(code, r.min - 1, 0, 0), 101000);
    EXPECT_EQ(CheckArgumentValue(code, kHigh + r.max + 1, 0, 0), 101000);
    EXPECT_EQ(CheckArgumentValue(code, -1, 0, 0), 101000);
  }
}

// Codes 0 to 2, 24, 25 and 28 have their own rules and ids. Code 24 accepts kHigh - 1 because its
// low 32 bits equal those of -1. Code 25 accepts kHigh + 0x123456 because only the low part is
// tested. Code 28 tests the full signed value and reports 101210 above the range and 101220 below
// it.
TEST(ArgumentRangeCheck, SpecialCodes) {
  struct Case {
    int code;
    int64_t value;
    int32_t error;
    int64_t min = 0, max = 0;
  } cases[] = {
      {0, INT64_MIN, 0},
      {0, INT64_MAX, 0},
      // 1 and 2 compare the whole signed 64-bit value.
      {1, 0, 0},
      {1, kHigh, 0},
      {1, -1, 101010, 0},
      {1, -kHigh + 5, 101010, 0},  // low bits positive, value negative
      {2, 1, 0},
      {2, 0, 101010, 1},
      {2, INT64_MIN, 101010, 1},
      // 24: a colour or -1.
      {24, -1, 0},
      {24, 0, 0},
      {24, 0xFFFFFF, 0},
      {24, -2, 101020, -1, 0xFFFFFF},
      {24, 0x1000000, 101020, -1, 0xFFFFFF},
      {24, kHigh - 1, 0},  // low bits all set, as -1
      // 25: a colour.
      {25, 0, 0},
      {25, 0xFFFFFF, 0},
      {25, -1, 101030, 0, 0xFFFFFF},
      {25, 0x1000000, 101030, 0, 0xFFFFFF},
      {25, kHigh + 0x123456, 0},
      // 28: 0..3 on the signed 64-bit value, with an id per side.
      {28, 0, 0},
      {28, 3, 0},
      {28, 4, 101210, 0, 3},
      {28, kHigh, 101210, 0, 3},
      {28, -1, 101220, 0, 3},
      {28, -kHigh + 2, 101220, 0, 3},
      // Codes above 28 check nothing.
      {29, -5, 0},
      {255, INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " value " + std::to_string(c.value));
    // The 640 by 480 screen size matters only for codes 26 and 27, which are tested below.
    RangeCheck check = CheckArgumentRange(uint8_t(c.code), c.value, 640, 480);
    EXPECT_EQ(check.error_id, c.error);
    if (c.error) {
      EXPECT_EQ(check.min, c.min);
      // For 101010 only min is compared; max is not checked.
      if (c.error != 101010) {
        EXPECT_EQ(check.max, c.max);
      }
    }
  }
}

// Code 26 allows 0 to width - 1 and code 27 allows 0 to height - 1. Both test only the low 32
// bits, so kHigh + 639 and -kHigh + 10 pass.
TEST(ArgumentRangeCheck, ScreenCodesUseTheGivenScreenSize) {
  struct Case {
    int code;
    int64_t value;
    int32_t width, height;
    int32_t error;
    int64_t max = 0;
  } cases[] = {
      {26, 0, 640, 480, 0},
      {26, 639, 640, 480, 0},
      {26, 640, 640, 480, 101000, 639},
      {26, -1, 640, 480, 101000, 639},
      {26, kHigh + 639, 640, 480, 0},
      {26, 1279, 1280, 480, 0},
      {27, 479, 640, 480, 0},
      {27, 480, 640, 480, 101000, 479},
      {27, 480, 640, 720, 0},
      {27, -kHigh + 10, 640, 480, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " value " + std::to_string(c.value));
    RangeCheck check = CheckArgumentRange(uint8_t(c.code), c.value, c.width, c.height);
    EXPECT_EQ(check.error_id, c.error);
    if (c.error) {
      EXPECT_EQ(check.min, 0);
      EXPECT_EQ(check.max, c.max);
    }
  }
}

}  // namespace
}  // namespace corvane::script
