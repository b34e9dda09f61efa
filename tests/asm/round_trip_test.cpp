// Assembled files read back with the runtime's own parsers.
#include <gtest/gtest.h>

#include <cstring>

#include "asm_test_support.h"
#include "runtime/diag.h"
#include "runtime/error_catalog.h"
#include "script/format/command_catalog.h"
#include "script/format/command_defs.h"
#include "script/format/script_file_formats.h"
#include "script/vm/script_program.h"

namespace corvane::assembler::test {
namespace {

using script::FileCheck;

// The main script covers each declaration kind with an initial value, a label inside a LOOP and
// one inside an IF block, an IF/ELSEIF/ELSE chain and a GOSUB passing integers, a real and a text.
// The label, line and instruction numbers checked below depend on this exact order of lines.
const char* kMain = R"(; the main script
global int counter = -5
global real ratio = 1.5
global str title = "タイトル"
global int grid[3, 4] = 7
local str note = "n" + "ote"

*SYSTEM_START
counter = 1
LOOP 3
  *inside_loop
  counter += 1
LOOPEND
IF counter > 3
  ratio = 2.5
ELSEIF counter == 3
  *in_block
  ratio = 3.0
ELSE
  ratio = 0.5
IFEND
GOSUB *helper 10, 2.5, "x", 20
GOTO *finish
*finish
EXIT
)";

// Declares one local before its label, making six user variables across both scripts. It returns a
// number and a text, which the descriptor test reads.
const char* kSub = R"(local int depth
*helper
RETURN param_int[1] + param_int[2], "done"
)";

// Each test assembles both scripts again, with the project settings set in SetUp. It then installs
// the command definitions read from the generated qvc.qbn, so the runtime parsers used later
// decode commands from the assembler's own output.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    project_.title = "ラウンド";
    project_.screen_width = 800;
    project_.screen_height = 600;
    project_.title_word = "marsh";
    files_ = AssembleFiles({{"main.qvs", kMain}, {"sub.qvs", kSub}}, project_);
    // An empty map means AssembleFiles has already reported an assembler error; stopping here
    // keeps the lookups below off missing files.
    ASSERT_FALSE(files_.empty());
    script::CommandDefinitionSet defs;
    std::string error;
    ASSERT_TRUE(script::ParseCommandDefinitions(files_["qvc.qbn"], &defs, &error)) << error;
    script::InstallCommandDefinitions(std::move(defs));
  }

  // Shared reader for the formats parsed from a byte pointer and size into an output object.
  // files_[name] gives an empty vector for an unknown name, so a missing file shows up as a parser
  // failure. A failing check stops the test with the file name and the parser's detail.
  template <typename Parse, typename Out>
  void Read(const std::string& name, Parse parse, Out* out) {
    const auto& bytes = files_[name];
    FileCheck check = parse(bytes.data(), bytes.size(), out);
    ASSERT_TRUE(check.ok()) << name << ": " << check.detail;
  }

  // The key is derived from "marsh", the title_word given to the assembler in SetUp; the two must
  // be the same word for the parse to check out.
  script::ScriptProgram Program(const std::string& name) {
    script::ScriptProgram program;
    FileCheck check =
        script::ParseScriptProgram(files_[name], script::ScrambleKeyFor("marsh"), &program);
    EXPECT_TRUE(check.ok()) << check.detail;
    return program;
  }

  ProjectSettings project_;
  std::map<std::string, std::vector<uint8_t>> files_;
};

TEST_F(RoundTrip, ConfigurationVersionAndScriptList) {
  script::GameConfig config;
  const auto& cfg = files_["qvcfg.qbn"];
  ASSERT_TRUE(script::ParseConfiguration(cfg.data(), cfg.size(), 1920, 1080, &config).ok());
  EXPECT_EQ(config.screen_width, 800);
  EXPECT_EQ(config.screen_height, 600);
  EXPECT_EQ(config.title, Sjis("ラウンド"));
  EXPECT_EQ(config.image_extension_order[0], 1);
  EXPECT_EQ(config.sound_extension_order[1], 2);

  script::VersionInfo version;
  Read("qvt.qbn", script::ParseVersion, &version);
  EXPECT_EQ(version.version, 555u);
  EXPECT_EQ(version.highest_variable, 1005);  // six user variables from 1000

  script::ScriptList list;
  Read("qvt_list.qbn", script::ParseScriptList, &list);
  // Names come in the order given to AssembleFiles. The tests below rely on this when they read
  // qvt00000.qbn as main.qvs and qvt00001.qbn as sub.qvs.
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.names[0], "main.qvs");
  EXPECT_EQ(list.names[1], "sub.qvs");
}

// Command names, argument names, value kinds and check codes installed from qvc.qbn must equal the
// catalogue entry by entry, with names compared to Sjis of the catalogue text. The error texts in
// qve.qbn must match the runtime catalogue in count, order, id and text.
TEST_F(RoundTrip, CommandDefinitionsAndErrorTextsMatchTheCatalogue) {
  const auto& catalog = script::CommandCatalog();
  for (const auto& c : catalog) {
    EXPECT_EQ(script::CommandName(c.number), Sjis(c.name)) << c.number;
    for (const auto& a : c.args) {
      EXPECT_EQ(script::ArgumentName(c.number, a.id), Sjis(a.name));
      EXPECT_EQ(script::ArgumentValueKind(c.number, a.id), a.value_kind);
      EXPECT_EQ(script::ArgumentCheckCode(c.number, a.id), a.check_code);
    }
  }
  EXPECT_EQ(script::ErrnoText(2), Sjis(script::ErrnoTextCatalog()[2]));

  script::ErrorTextList texts;
  Read("qve.qbn", script::ParseErrorTexts, &texts);
  const auto& expected = runtime::ErrorTextCatalog();
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].first, expected[i].id);
    EXPECT_EQ(texts[i].second, Sjis(expected[i].text));
  }
}

// Variable numbers follow declaration order from 1000, main.qvs first and then sub.qvs, so 1003 is
// grid, 1004 is note and 1005 is depth. The type codes 1, 2 and 3 line up with the int, real and
// str declarations of counter, ratio and title.
TEST_F(RoundTrip, DeclarationsCarryScopeTypeDimensionsAndInitialValues) {
  std::vector<script::Declaration> decls;
  Read("qvv.qbn", script::ParseDeclarations, &decls);
  std::map<int, script::Declaration> by_number;
  for (const auto& d : decls) by_number[d.variable] = d;

  EXPECT_EQ(by_number[1000].type, 1);
  EXPECT_EQ(by_number[1000].integer, -5);
  EXPECT_EQ(by_number[1001].type, 2);
  EXPECT_EQ(by_number[1001].real, 1.5);
  EXPECT_EQ(by_number[1002].type, 3);
  EXPECT_EQ(by_number[1003].dim_count, 2);
  EXPECT_EQ(by_number[1003].dims[0], 3);
  EXPECT_EQ(by_number[1003].dims[1], 4);
  EXPECT_EQ(by_number[1003].integer, 7);
  EXPECT_EQ(by_number[1004].scope, 2);  // local to main.qvs
  EXPECT_EQ(by_number[1004].script, 0);
  EXPECT_EQ(by_number[1005].scope, 2);  // local to sub.qvs
  EXPECT_EQ(by_number[1005].script, 1);
  // System variables are declared too, so the runtime knows their types.
  EXPECT_EQ(by_number[53].type, 1);
  EXPECT_EQ(by_number[53].dims[0], 17);
  EXPECT_EQ(by_number[122].type, 3);
}

// block_depth and loop_depth count the IF blocks and loops around each label: inside_loop sits in
// one LOOP and in_block in one IF. Instruction numbers restart in each script, so helper is 0 in
// sub.qvs, where the local declaration before it takes no instruction.
TEST_F(RoundTrip, LabelsAreFoundWithTheirPositionsAndDepths) {
  script::LabelTable table;
  const auto& bytes = files_["qvl.qbn"];
  ASSERT_TRUE(script::ParseLabels(bytes.data(), bytes.size(), 2, &table).ok());
  struct Case {
    const char* name;
    int32_t instruction;
    uint16_t script;
    uint8_t block_depth, loop_depth;
  } cases[] = {
      {"SYSTEM_START", 0, 0, 0, 0}, {"inside_loop", 2, 0, 0, 1}, {"in_block", 8, 0, 1, 0},
      {"finish", 16, 0, 0, 0},      {"helper", 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t index = script::FindLabelIn(table, c.name);
    ASSERT_GE(index, 0) << c.name;
    const auto& label = table.labels[size_t(index)];
    EXPECT_EQ(label.instruction, c.instruction) << c.name;
    EXPECT_EQ(label.script, c.script) << c.name;
    EXPECT_EQ(label.block_depth, c.block_depth) << c.name;
    EXPECT_EQ(label.loop_depth, c.loop_depth) << c.name;
  }
  // An unknown name gives -1, the value the ASSERT_GE above guards against.
  EXPECT_EQ(script::FindLabelIn(table, "missing"), -1);
}

// Commands of the lowered main script, one per instruction, with the jump targets the VM reads.
TEST_F(RoundTrip, StructuresAreLoweredWithTheirJumpTargets) {
  script::ScriptProgram p = Program("qvt00000.qbn");
  ASSERT_EQ(p.instruction_count, 17);
  const uint8_t expected[] = {53, 55, 53, 58, 44, 53, 45, 11, 53, 45, 11, 53, 45, 48, 43, 42, 13};
  for (size_t i = 0; i < sizeof expected; ++i) {
    EXPECT_EQ(p.image[32 + 4 * i], expected[i]) << "instruction " << i;
  }
  // Jump targets are stored in the expr_length field of an instruction's argument records, so this
  // reads the target from the given record.
  auto target = [&](int instruction, int record) {
    return p.arg_records[instruction][record].expr_length;
  };
  EXPECT_EQ(target(1, 1), 3u);   // LOOP -> LOOPEND
  EXPECT_EQ(target(4, 1), 7u);   // IF -> ELSEIF
  EXPECT_EQ(target(4, 2), 13u);  // IF -> IFEND
  EXPECT_EQ(target(7, 1), 10u);  // ELSEIF -> ELSE (the ELSEIF without records)
  EXPECT_EQ(p.arg_counts[10], 0);
  EXPECT_EQ(p.line_numbers[0], 9);  // "counter = 1"
  EXPECT_EQ(p.line_numbers[4], 14);
}

TEST_F(RoundTrip, CallsPackTheirCountsIntoTheDescriptor) {
  script::ScriptProgram main = Program("qvt00000.qbn");
  // GOSUB *helper 10, 2.5, "x", 20: two integers, one real, one string.
  EXPECT_EQ(main.descriptors[14], PackCountDescriptor(2, 1, 1));
  // Five argument records for the four values passed.
  EXPECT_EQ(main.arg_counts[14], 5);
  const script::ArgRecord* r = main.arg_records[14];
  EXPECT_EQ(r[0].arg_id, 0);
  EXPECT_EQ(r[1].arg_id, 1);
  EXPECT_EQ(r[2].arg_id, 17);
  EXPECT_EQ(r[2].selector, 2);
  EXPECT_EQ(r[3].arg_id, 33);
  EXPECT_EQ(r[4].arg_id, 2);

  // The RETURN in sub.qvs passes a sum and a text, so its descriptor packs one integer, no real
  // and one string.
  script::ScriptProgram sub = Program("qvt00001.qbn");
  EXPECT_EQ(sub.descriptors[0], PackCountDescriptor(1, 0, 1));
  EXPECT_EQ(sub.arg_records[0][0].arg_id, 0);
  EXPECT_EQ(sub.arg_records[0][1].arg_id, 32);
}

// The existing comment's pattern explains the last case: 7 = 4 * 1 + 3, so the quotient 1 is
// stored in the low bits and the remainder 3 at bit 14.
TEST(CountDescriptor, SplitsTheRealCountAcrossBothEnds) {
  EXPECT_EQ(PackCountDescriptor(16, 0, 0), 16 << 3);
  EXPECT_EQ(PackCountDescriptor(0, 0, 16), 16 << 9);
  EXPECT_EQ(PackCountDescriptor(0, 16, 0), 4);  // 16 = 4 * 4 + 0
  EXPECT_EQ(PackCountDescriptor(0, 7, 0), 1 | 3 << 14);
}

// The assembler's key must equal the runtime's in all 4 bytes for each word, or scripts scrambled
// by one could not be read by the other.
TEST(ScrambleKey, MatchesTheRuntimeKey) {
  for (const char* word : {"dunmarsh", "marsh", ""}) {
    uint8_t key[4];
    ScrambleKey(word, key);
    auto runtime = script::ScrambleKeyFor(word);
    EXPECT_EQ(std::memcmp(key, runtime.data(), 4), 0) << word;
  }
}

}  // namespace
}  // namespace corvane::assembler::test
