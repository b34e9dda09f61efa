// Argument access: the presence map, the kinds of argument, the call variant, operators, output
// variables, and the range checks that stop the fetch at the first failing argument.
#include "script/vm/argument_access.h"

#include "script/vm/variables.h"
#include "vm_harness.h"

namespace corvane::vm::testing {
namespace {

// Catalog slot that TestDefinitions overwrites with PROBE. Every instruction in these tests uses
// this slot with a probe handler in place of the bound command.
constexpr int kCommand = 15;

// A command whose arguments cover every kind and the check codes with distinct errors.
script::CommandDefinitionSet TestDefinitions() {
  script::CommandDefinitionSet set = corvane::testing::CatalogDefinitions();
  script::CommandDefinition& c = set.commands[kCommand];
  c.name = "PROBE";
  c.arg_names = {"COLOUR", "TEXT", "LATER", "SLOT", "FLAG", "COUNT", "TARGET", "RGB"};
  // Kinds by argument position, as the tests read them: 0 is evaluated to an integer and 1 to
  // text. 2 (LATER) is kept as a deferred expression, and 3 (TARGET) is left unevaluated so it can
  // name an output variable.
  c.value_kinds = {0, 1, 2, 0, 0, 0, 3, 0};
  // Check codes by position, where 0 means no check. The range cases map the others: 24 on COLOUR
  // accepts -1 and 0xFFFFFF but rejects -2, and 25 on RGB rejects 0x1000000. 3 on FLAG wants 0..1,
  // 2 on COUNT wants at least 1, and 28 on SLOT wants 0..3.
  c.check_codes = {24, 0, 0, 28, 3, 2, 0, 25};
  return set;
}

// What a handler saw after its fetch.
struct Seen {
  int result = 0;
  std::vector<int> presence;
  // Static because a handler is a plain function pointer with no context. SetUp clears it so each
  // test starts with no runs.
  static inline std::vector<Seen> runs;
};
// Records the fetch's result and a copy of the whole presence map, then returns 0 so the task goes
// on to the next instruction.
int8_t FetchProbe(bool call_variant) {
  Seen seen;
  // The result is -1 when a range check fails and 0 otherwise, as
  // RangeChecksReportTheirErrorsWithTheirArguments asserts.
  seen.result = call_variant ? FetchArgumentsForCall(kCommand) : FetchArguments(kCommand);
  // Given(id) is the 1-based position of the argument's record in this instruction, or 0 when
  // absent. Slot 0 reads as every default.
  for (int id = 0; id < kPresenceEntries; ++id) seen.presence.push_back(Given(id));
  Seen::runs.push_back(seen);
  return 0;
}
int8_t Fetch() {
  return FetchProbe(false);
}
int8_t FetchForCall() {
  return FetchProbe(true);
}

class ArgumentAccess : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    // Installed on every SetUp, because VmTest::SetUp starts from the plain catalog.
    script::InstallCommandDefinitions(TestDefinitions());
    Seen::runs.clear();
    // The formats take command name, argument name, value and bounds. For example, FLAG=2 under
    // check 3 prints "PROBE.FLAG=2 not in 0..1".
    runtime::SetErrorTexts({{101000, "%s.%s=%d not in %d..%d"},
                            {101010, "%s.%s=%d below %d"},
                            {101020, "%s.%s=%d colour or -1"},
                            {101030, "%s.%s=%d colour"},
                            {101210, "%s.%s=%d above %d"},
                            {101220, "%s.%s=%d negative"}});
  }

  // Runs one instruction per argument list through the fetch probe.
  void Run(const std::vector<std::vector<ArgDraft>>& instructions, CommandHandler probe = Fetch) {
    ProgramBuilder b;
    for (const auto& args : instructions) b.Add({kCommand, args, 0, probe});
    // The trailing yield ends the frame after the probes, so RunFrame runs each listed instruction
    // exactly once.
    b.Add(YieldProbe(0));
    AddScript(1, b);
    StartAt("T", 1);
    RunFrame();
  }
};

TEST_F(ArgumentAccess, AbsentArgumentsReadAsDefaults) {
  Run({{}});
  ASSERT_EQ(Seen::runs.size(), 1u);
  EXPECT_EQ(Seen::runs[0].result, 0);
  EXPECT_EQ(Seen::runs[0].presence, std::vector<int>(kPresenceEntries, 0));
  EXPECT_EQ(Integer(0), 0);
  EXPECT_STREQ(Text(0), "");
  EXPECT_EQ(Deferred(0).expr, nullptr);
  OutputVariableRef out = OutputVariable(0);
  EXPECT_EQ(out.number, 0);
  EXPECT_EQ(out.element, 0);
  EXPECT_FALSE(out.whole);
  // A slot index past the table reads as empty text, not out of bounds.
  EXPECT_STREQ(Text(300), "");  // outside the slots
}

TEST_F(ArgumentAccess, KindsOperatorsAndTheLaterOfTwoRecords) {
  ArgDraft colour = Num(0, 0x123456);
  // COLOUR is given twice. The plain Num(0, 1) comes first, and this record is fourth, so
  // presence[0] points at slot 4.
  colour.op = 3;  // "*=" is delivered, not applied
  ArgDraft later = Num(2, 5);
  // The selector is carried through to Deferred unchanged.
  later.selector = 2;
  // Records take slots in order: COLOUR 1, TEXT 2, LATER 3, COLOUR again 4 and TARGET 5.
  Run({{Num(0, 1), Str(1, "テキスト"), later, colour, Num(6, 77)}});
  ASSERT_EQ(Seen::runs.size(), 1u);
  EXPECT_FALSE(runtime::AnyErrorReported());
  const Seen& s = Seen::runs[0];
  EXPECT_EQ(s.presence[0], 4);  // the second COLOUR record wins
  EXPECT_EQ(s.presence[1], 2);
  EXPECT_EQ(s.presence[2], 3);
  EXPECT_EQ(s.presence[6], 5);
  EXPECT_EQ(Integer(s.presence[0]), 0x123456);
  EXPECT_EQ(Operator(s.presence[0]), 3);
  EXPECT_STREQ(Text(s.presence[1]), "テキスト");
  EXPECT_EQ(TextLength(s.presence[1]), std::string("テキスト").size());
  DeferredExpression d = Deferred(s.presence[2]);
  EXPECT_EQ(d.length, IntExpr(5).size());
  EXPECT_EQ(d.selector, 2);
  ASSERT_NE(d.expr, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.expr), d.length), IntExpr(5));
  EXPECT_EQ(Integer(s.presence[6]), 0);  // kind 3: not evaluated
}

TEST_F(ArgumentAccess, RangeChecksReportTheirErrorsWithTheirArguments) {
  struct Case {
    ArgDraft arg;
    runtime::ErrorId error;
    const char* text;
  };
  const Case cases[] = {
      {Num(0, -1), 0, ""},
      {Num(0, 0xFFFFFF), 0, ""},
      {Num(0, -2), 101020, "PROBE.COLOUR=-2 colour or -1"},
      {Num(7, 0x1000000), 101030, "PROBE.RGB=16777216 colour"},
      {Num(4, 2), 101000, "PROBE.FLAG=2 not in 0..1"},
      {Num(5, 0), 101010, "PROBE.COUNT=0 below 1"},
      {Num(3, 4), 101210, "PROBE.SLOT=4 above 3"},
      {Num(3, -1), 101220, "PROBE.SLOT=-1 negative"},
      {Num(3, 3), 0, ""},
  };
  // Each case tears down and sets up again, so the error state and Seen::runs start empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    Run({{c.arg}});
    ASSERT_EQ(Seen::runs.size(), 1u);
    EXPECT_EQ(Seen::runs[0].result, c.error ? -1 : 0);
    EXPECT_EQ(FirstErrorId(), c.error);
    if (c.error) {
      EXPECT_EQ(runtime::FirstError().text, c.text);
    }
  }
}

TEST_F(ArgumentAccess, AFailingCheckStopsBeforeTheRemainingRecords) {
  // The second instruction's COLOUR record fails first, so its TEXT record is never reached.
  Run({{Num(0, 1), Str(1, "first")}, {Num(0, -5), Str(1, "second")}});
  ASSERT_EQ(Seen::runs.size(), 2u);
  EXPECT_EQ(Seen::runs[1].result, -1);
  EXPECT_EQ(FirstErrorId(), 101020);
  EXPECT_STREQ(Text(2), "first");  // the second instruction's text was never evaluated
  // The presence map is cleared at the start of every fetch; Given(1) would otherwise still hold
  // slot 2 from the first instruction.
  EXPECT_EQ(Given(1), 0);          // nor entered in the presence map
}

TEST_F(ArgumentAccess, CallVariantEvaluatesTextsWithIntegerArithmetic) {
  // The expression adds 1 and 2. The plain fetch formats the sum as a real, "3.000000", while the
  // call variant gives "3".
  ArgDraft sum = {1, IntExpr(1) + IntExpr(2) + OpExpr('+') + OpExpr('s'), 4, 0, -1};
  Run({{sum}}, Fetch);
  std::string plain = Text(1);
  Run({{sum}}, FetchForCall);
  EXPECT_EQ(plain, "3.000000");
  EXPECT_STREQ(Text(1), "3");
  EXPECT_FALSE(runtime::AnyErrorReported());
}

TEST_F(ArgumentAccess, TextsUpToTheBufferSizeAreDeliveredWhole) {
  // One byte under capacity leaves room for the terminator.
  std::string longest(kArgumentTextCapacity - 1, 'x');
  Run({{Str(1, longest)}});
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(TextLength(1), longest.size());
  EXPECT_EQ(std::string(Text(1)), longest);
}

TEST_F(ArgumentAccess, ALongerTextIsAnErrorNeverAnOverrun) {
  ASSERT_TRUE(AllocateVariableTable(1010));
  std::string huge(3 * kArgumentTextCapacity, 'y');
  // The string variable holds three times the argument buffer, so evaluating it must trip a limit.
  ASSERT_TRUE(DeclareVariable(1000, VarType::kString, nullptr, 0, InitialValue{0, 0, huge}));
  Run({{{1, VarExpr(1000), 3, 0, -1}}});
  EXPECT_NE(FirstErrorId(), 0);  // the evaluator's limit, or the argument buffer's
  EXPECT_LT(TextLength(1), kArgumentTextCapacity);
  EXPECT_LT(std::string(Text(1)).size(), size_t(kArgumentTextCapacity));
  // Clears the table so later tests start without variable 1000.
  ResetVariableTable();
}

TEST_F(ArgumentAccess, OutputVariablesNameTheVariableTheExpressionRead) {
  ASSERT_TRUE(AllocateVariableTable(1010));
  int32_t dims[] = {4};
  ASSERT_TRUE(DeclareVariable(1003, VarType::kInteger, dims, 1, InitialValue{}));
  ArgDraft element = {0, Token('V', "\0\xEB\x03", 3) + IntExpr(2) + OpExpr(')'), 1, 0, -1};
  ArgDraft whole = {4, Token('v', "\0\xEB\x03", 3), 1, 0, -1};
  // OutputVariable reports what each expression read. The indexed token gives element 2 of the
  // array declared as 1003, and the bare token gives the whole array.
  Run({{element, whole}});
  EXPECT_FALSE(runtime::AnyErrorReported()) << runtime::FirstError().text;
  OutputVariableRef e = OutputVariable(Given(0));
  EXPECT_EQ(e.number, 1003);
  EXPECT_EQ(e.element, 2);
  EXPECT_FALSE(e.whole);
  OutputVariableRef w = OutputVariable(Given(4));
  EXPECT_EQ(w.number, 1003);
  EXPECT_TRUE(w.whole);
  ResetVariableTable();
}

}  // namespace
}  // namespace corvane::vm::testing
