// Loading one compiled script from a buffer: unscrambling, the checks of every size and record,
// handler binding and the load-time resolution of constant labels.
#include "script/vm/script_program.h"

#include <gtest/gtest.h>

#include "compiled_file_writer.h"
#include "script/format/command_defs.h"
#include "script/format/script_file_formats.h"
#include "script/vm/command_handler.h"
#include "script/vm/evaluator.h"

namespace corvane::script {
namespace {

using namespace testing;

constexpr ScrambleKey kKey123 = {0xCB, 0xF4, 0x39, 0x26};  // CRC-32 of "123456789"

// The standard CRC-32 check value for "123456789" is 0xCBF43926, so the expected key is that value
// split into bytes from the most significant end.
TEST(Scrambling, KeyIsTheTitleCrcMostSignificantByteFirst) {
  EXPECT_EQ(ScrambleKeyFor("123456789"), kKey123);
  EXPECT_EQ(ScrambleKeyFor("dunmarsh"), (ScrambleKey{0x4F, 0x1B, 0xBC, 0x75}));
  EXPECT_EQ(ScrambleKeyFor(""), (ScrambleKey{0, 0, 0, 0}));
}

// A file scrambled by hand: one instruction with one record, a 5-byte expression section (so a
// key that ran on across sections would be one byte off in the line numbers) and line 77.
TEST(Scrambling, RestartsTheKeyForEverySection) {
  // Command 51 with one argument record; the last two bytes are the descriptor stored low byte
  // first, which reads back as 0x0102.
  std::vector<uint8_t> instruction = {51, 1, 0x02, 0x01};
  // The arg id 0 is in byte 0 and selector 1 in byte 2, then the expression length 5 at byte 4 and
  // the offset 0 at byte 8, both little-endian.
  std::vector<uint8_t> record = {0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> expression = {'B', 1, 0, 9, 0};
  std::vector<uint8_t> line = {77, 0, 0, 0};
  Bytes file;
  // The 32-byte header holds eight zero bytes, the instruction count 1, the sizes of the
  // instruction, record, expression and line sections (4, 12, 5, 4) and four zero bytes.
  file.Zero(8).U32(1).U32(4).U32(12).U32(5).U32(4).Zero(4);
  for (auto* section : {&instruction, &record, &expression, &line}) {
    // The key index j starts again at 0 in each section. A single running index would reach the
    // line section at 4 + 12 + 5 = 21, and 21 % 4 = 1 would pair line byte 0 with key byte 1
    // instead of key byte 0.
    for (size_t j = 0; j < section->size(); ++j) file.U8((*section)[j] ^ kKey123[j % 4]);
  }
  ScriptProgram p;
  // Only the four sections are scrambled; the header goes in as written.
  FileCheck check = ParseScriptProgram(file.Take(), kKey123, &p);
  ASSERT_TRUE(check.ok()) << check.detail;
  ASSERT_EQ(p.instruction_count, 1);
  EXPECT_EQ(p.arg_counts[0], 1);
  EXPECT_EQ(p.descriptors[0], 0x0102);
  EXPECT_EQ(p.arg_records[0]->expr_length, 5u);
  EXPECT_EQ(p.arg_records[0]->selector, 1);
  // expression_data points at the unscrambled expression bytes, so they must equal the plain
  // section.
  EXPECT_EQ(std::vector<uint8_t>(p.expression_data, p.expression_data + 5), expression);
  EXPECT_EQ(p.line_numbers[0], 77);
}

// Definitions for the commands these tests use, by their numbers.
std::vector<CommandDef> TestDefinitions() {
  // Every command number not set below gets a default definition with argument ids 0 and 1, which
  // lets commands such as 48 and 53 carry records with those ids here.
  std::vector<CommandDef> defs(kMaxCommandCount, CommandDef{"C", {{"A", 0, 0}, {"B", 1, 0}}});
  defs[11] = {"ELSEIF", {{"COND", 0, 0}, {"NEXT", 3, 0}}};
  defs[42] = {"GOTO", {{"LABEL", 1, 0}}};
  defs[43] = {"GOSUB", {{"LABEL", 1, 0}, {"INT1", 0, 0}}};
  // IF's NEXT and END arguments have 3 in their second field; the cases below accept computed jump
  // targets in such places.
  defs[44] = {"IF", {{"COND", 0, 0}, {"NEXT", 3, 0}, {"END", 3, 0}}};
  defs[55] = {"LOOP", {{"COUNT", 0, 0}, {"END", 3, 0}}};
  defs[81] = {"MESSAGEEND", {}};
  // MESSAGELITERAL's TEXT argument, with 2 in its second field, is the deferred text that
  // DeferredArgumentsKeepTheirSelector relies on.
  defs[112] = {"MESSAGELITERAL", {{"TEXT", 2, 0}}};
  return defs;
}

class ScriptProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandDefinitionSet set;
    std::string error;
    // The parsed set is installed globally and ParseScriptProgram consults it; TearDown resets it
    // so that no definitions carry over into other tests.
    ASSERT_TRUE(ParseCommandDefinitions(CommandDefinitionFile(TestDefinitions()), &set, &error));
    InstallCommandDefinitions(std::move(set));
  }
  void TearDown() override { ResetCommandDefinitions(); }

  FileCheck Parse(const std::vector<InstructionDraft>& program, ScriptProgram* p) {
    // Scrambles with kKey123 and parses with the same key, so only the content of the drafts
    // decides the outcome.
    return ParseScriptProgram(ScriptFile(program, kKey123), kKey123, p);
  }
};

// An evaluated argument whose expression bytes go into the expression section, with a selector
// that picks how they are evaluated, 1 unless given.
RecordDraft Expr(uint8_t id, std::vector<uint8_t> expr, uint8_t selector = 1) {
  RecordDraft r;
  r.arg_id = id;
  r.selector = selector;
  r.expr = std::move(expr);
  return r;
}
// A computed argument: selector 0, no expression bytes, and the number stored directly in the
// length field.
RecordDraft Target(uint8_t id, uint32_t target) {
  RecordDraft r;
  r.arg_id = id;
  r.selector = 0;
  r.computed = true;
  r.computed_length = target;
  return r;
}

TEST_F(ScriptProgramTest, BindsHandlersAndIndexesRecords) {
  // The record counts are 2, 0, 3 and 1, so the record pointers sit at 0, 2, 2 and 5 from the
  // first record.
  std::vector<InstructionDraft> program = {
      {53, {Expr(0, IntLiteral(5)), Expr(1, TextLiteral("x"), 3)}, 0, 10},
      {0, {}, 0, 11},
      {44, {Expr(0, IntLiteral(1)), Target(1, 0), Target(2, 3)}, 0, 12},
      {48, {Expr(0, IntLiteral(2))}, 0x0123, 13},
  };
  ScriptProgram p;
  FileCheck check = Parse(program, &p);
  ASSERT_TRUE(check.ok()) << check.detail;
  ASSERT_EQ(p.instruction_count, 4);
  vm::CommandHandler* table = vm::CommandTable();
  for (int i = 0; i < 4; ++i) {
    // Every instruction gets the pause gate as its first handler and the command table entry for
    // its number as its second.
    EXPECT_EQ(p.handler_pair[0][i], &vm::PauseGateHandler);
    EXPECT_EQ(p.handler_pair[1][i], table[program[size_t(i)].command]);
    EXPECT_EQ(p.line_numbers[i], 10 + i);
    EXPECT_EQ(p.arg_counts[i], program[size_t(i)].records.size());
  }
  EXPECT_EQ(p.descriptors[3], 0x0123);
  // Records are consecutive; an instruction without records points at the next one's.
  EXPECT_EQ(p.arg_records[1], p.arg_records[0] + 2);
  EXPECT_EQ(p.arg_records[2], p.arg_records[0] + 2);
  EXPECT_EQ(p.arg_records[3], p.arg_records[0] + 5);
  EXPECT_EQ(p.arg_records[2][2].expr_length, 3u);  // the jump target is kept as written
  const ArgRecord& text = p.arg_records[0][1];
  EXPECT_EQ(text.arg_id, 1);
  EXPECT_EQ(text.selector, 3);
  EXPECT_EQ(std::vector<uint8_t>(p.expression_data + text.expr_offset,
                                 p.expression_data + text.expr_offset + text.expr_length),
            TextLiteral("x"));
  // Three integer literals (5, 1 and 2) plus the text take expression bytes; the two Target
  // records add none.
  EXPECT_EQ(p.expression_size, IntLiteral(5).size() * 3 + TextLiteral("x").size());
}

// Each case is a single instruction. As these cases show, IF and ELSEIF accept computed records by
// position whatever their arg id, LOOP only with arg id 1, and MESSAGEEND only as its single first
// record.
TEST_F(ScriptProgramTest, ComputedValuesAreExemptOnlyWhereTheyBelong) {
  struct Case {
    const char* what;
    InstructionDraft instruction;
    bool accepted;
  } cases[] = {
      {"IF targets", {44, {Expr(0, IntLiteral(1)), Target(1, 900), Target(2, 901)}}, true},
      {"ELSEIF target", {11, {Expr(0, IntLiteral(1)), Target(1, 900)}}, true},
      {"IF targets defined as numbers",
       {44, {Expr(0, IntLiteral(1)), Target(0, 900), Target(0, 9)}},
       true},
      {"ELSEIF target defined as a number", {11, {Expr(0, IntLiteral(1)), Target(0, 900)}}, true},
      {"LOOP target", {55, {Expr(0, IntLiteral(3)), Target(1, 900)}}, true},
      {"MESSAGEEND numbers", {81, {Target(0, 0xFFFFFFFF)}}, true},
      {"IF condition is an expression", {44, {Target(0, 900)}}, false},
      {"MESSAGEEND second record", {81, {Target(0, 1), Target(0, 900)}}, false},
      {"target in a record that is fetched", {55, {Expr(0, IntLiteral(3)), Target(0, 900)}}, false},
      {"GOTO label", {42, {Target(0, 900)}}, false},
      {"jump target in another command", {53, {Expr(0, IntLiteral(1)), Target(2, 900)}}, false},
  };
  // Accepted cases only need ok(); rejected ones must also carry the malformed-file id.
  for (const auto& c : cases) {
    ScriptProgram p;
    FileCheck check = Parse({c.instruction}, &p);
    EXPECT_EQ(check.ok(), c.accepted) << c.what << ": " << check.detail;
    if (!c.accepted) {
      EXPECT_EQ(check.error_id, kMalformedFileError) << c.what;
    }
  }
}

TEST_F(ScriptProgramTest, RejectsMalformedFiles) {
  const std::vector<InstructionDraft> program = {
      {53, {Expr(0, IntLiteral(5)), Expr(1, TextLiteral("ab"), 3)}},
      {0, {}},
  };
  const std::vector<uint8_t> good = ScriptFile(program, kKey123);
  // The 32-byte header is followed by two 4-byte instructions, so records start at 40; two 12-byte
  // records put the expressions at 64, which the static_assert below pins.
  constexpr size_t kRecords = 32 + 8;  // start of the record section
  constexpr size_t kExpressions = kRecords + 24;
  // Edits to the header or to unscrambled section bytes (re-scrambled with the key).
  auto header = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> data = good;
    StoreU32(data.data() + offset, value);
    return data;
  };
  // Section bytes are scrambled with the key index counted from the section start, so an edit is
  // XORed with the key byte for its position within that section.
  auto plain = [&](size_t offset, uint8_t value, size_t section_start) {
    std::vector<uint8_t> data = good;
    data[offset] = value ^ kKey123[(offset - section_start) % 4];
    return data;
  };
  auto plain32 = [&](size_t offset, uint32_t value, size_t section_start) {
    std::vector<uint8_t> data = good;
    for (int b = 0; b < 4; ++b) {
      size_t at = offset + size_t(b);
      data[at] = uint8_t(value >> (8 * b)) ^ kKey123[(at - section_start) % 4];
    }
    return data;
  };
  // One byte short, so the declared sections no longer fit in the file.
  std::vector<uint8_t> cut = good;
  cut.pop_back();
  // The cases use these offsets: the instruction count at 8 and section sizes at 12, 16 and 24;
  // instruction 0 at 32 and instruction 1 at 36 with its record count at 37; each record has its
  // selector at byte 2, length at 4 and offset at 8. The expected messages count instructions from
  // 0 but argument records from 1.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    const char* message;
  } cases[] = {
      {"empty", {}, "32-byte header"},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 31), "32-byte header"},
      {"instruction section size", header(12, 12), "do not match 2 instructions"},
      {"line section size", header(24, 4), "do not match 2 instructions"},
      {"count and sizes together", header(8, 0x40000001), "do not match"},
      {"sections past the file", cut, "the sections add up to"},
      {"record section past the file", header(16, 0xFFFFFFF0), "the sections add up to"},
      {"command above 120", plain(32, 121, 32), "instruction 0: command number 121"},
      {"command 255", plain(36, 255, 32), "instruction 1: command number 255"},
      {"arguments past the record section", plain(37, 1, 32),
       "instruction 1: its 1 argument records run past"},
      {"offset outside the expressions", plain32(kRecords + 8, 100, kRecords),
       "argument record 1: the expression at 100"},
      {"length outside the expressions", plain32(kRecords + 12 + 4, 40, kRecords),
       "argument record 2"},
      {"offset and length wrap", plain32(kRecords + 12 + 8, 0xFFFFFFFC, kRecords),
       "argument record 2"},
      {"selector of a numeric argument", plain(kRecords + 2, 0, kRecords),
       "unknown evaluator selector 0"},
      {"selector of a string argument", plain(kRecords + 12 + 2, 5, kRecords),
       "unknown evaluator selector 5"},
  };
  static_assert(kExpressions == 64);
  // A count of 0x40000001 times 4 bytes does not fit in 32 bits, and a record size of 0xFFFFFFF0
  // would wrap a 32-bit sum of the sections; both cases must still be rejected.
  for (auto& c : cases) {
    ScriptProgram p;
    // The buffer is moved in; every case must fail with the malformed-file id and a detail naming
    // the failing part.
    FileCheck check = ParseScriptProgram(std::move(c.data), kKey123, &p);
    EXPECT_EQ(check.error_id, kMalformedFileError) << c.what;
    EXPECT_NE(check.detail.find(c.message), std::string::npos) << c.what << ": " << check.detail;
  }
}

// Selector 0 is rejected above for an evaluated numeric argument, but is accepted here on
// MESSAGELITERAL's text.
TEST_F(ScriptProgramTest, DeferredArgumentsKeepTheirSelector) {
  // A deferred text may carry any selector byte; it is not evaluated through the tables.
  ScriptProgram p;
  FileCheck check = Parse({{112, {Expr(0, {'a', 'b'}, 0)}}}, &p);
  EXPECT_TRUE(check.ok()) << check.detail;
}

// --- Load-time label resolution ---------------------------------------------------------------

int32_t FakeFindLabel(std::string_view name) {
  // Any name not listed gives -1, which leaves that record unresolved.
  if (name == "first") return 0;
  if (name == "start") return 5;
  if (name == "far") return 70000;
  return -1;
}

TEST_F(ScriptProgramTest, ResolvesConstantGotoAndGosubLabels) {
  // Only constant texts naming a known label are resolved; the concatenation with a variable and
  // the bare variable stay as they are.
  std::vector<InstructionDraft> program = {
      {42, {Expr(0, TextLiteral("start"), 3)}},
      {42, {Expr(0, TextLiteral("missing"), 3)}},
      {42, {Expr(0, Concat(TextLiteral("st"), VariableToken(1000)), 3)}},
      {43, {Expr(1, IntLiteral(4)), Expr(0, TextLiteral("start"), 3)}},
      {43, {Expr(0, TextLiteral("far"), 3)}},
      {43, {Expr(0, TextLiteral("first"), 3)}},
      {43, {Expr(0, VariableToken(1000), 3)}},
  };
  ScriptProgram p;
  ASSERT_TRUE(Parse(program, &p).ok());
  std::vector<uint32_t> lengths;
  // The original lengths of the first three GOTO records are kept to show which ones resolution
  // leaves alone.
  for (int i = 0; i < 3; ++i) lengths.push_back(p.arg_records[i][0].expr_length);
  ResolveConstantLabels(&p, &FakeFindLabel);

  // A resolved GOTO stores kResolvedLabelBias plus the label index in the length field, here the
  // bias plus 5.
  EXPECT_EQ(p.arg_records[0][0].expr_length, kResolvedLabelBias + 5);
  EXPECT_EQ(p.arg_records[1][0].expr_length, lengths[1]);  // unknown: looked up when it runs
  EXPECT_EQ(p.arg_records[2][0].expr_length, lengths[2]);  // built from a variable
  // In this GOSUB the label is the second record, because its arg id 0 comes after the INT1 record
  // with id 1.
  EXPECT_EQ(p.arg_records[3][1].gosub_label(), 5);
  EXPECT_EQ(p.arg_records[3][0].selector, 1);       // other records of a GOSUB are untouched
  EXPECT_EQ(p.arg_records[4][0].gosub_label(), 0);  // above 65535: looked up by name
  EXPECT_EQ(p.arg_records[5][0].gosub_label(), 0);  // index 0 looks the same as unresolved
  EXPECT_EQ(p.arg_records[6][0].gosub_label(), 0);  // bytes 2..3 cleared for every label record
  // The normal opcode table is back: a variable is read again, not merely seen.
  vm::ClearVariableSeen();
  // Because the seen flag was cleared first, VariableSeen reports only what this one evaluation
  // did.
  std::vector<uint8_t> plain = IntLiteral(3);
  EXPECT_EQ(vm::EvalIntegerIntArith(plain.data(), uint32_t(plain.size())), 3);
  EXPECT_FALSE(vm::VariableSeen());
}

}  // namespace
}  // namespace corvane::script
