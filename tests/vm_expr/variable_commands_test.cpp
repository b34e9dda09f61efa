/*
 * Tests the LET and DIMINT/DIMREAL/DIMSTR handlers end to end by running each one as a task's only
 * instruction. The fixture packs the test's records into one contiguous expression buffer with a
 * record table pointing into it. Each case redeclares the fixture variables, may prepare a value,
 * runs the handler, and then checks the result code, the pending error and the stored contents. A
 * record's selector picks how its expression is evaluated, and its op picks the assignment
 * operator.
 */
#include "script/vm/variable_commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/format/command_catalog.h"
#include "script/format/command_defs.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"
#include "support/catalog_definitions.h"
#include "vm_expr/vm_expr_fixture.h"

namespace corvane::vm::testing {
namespace {

// One argument as the test gives it, before Run turns it into an ArgRecord; the selector defaults
// to 1 and the operator to 0 (plain assignment).
struct Record {
  Tokens expr;
  uint8_t selector = 1;
  uint8_t op = 0;
};

// Runs one handler as the only instruction of a task whose records are the given expressions.
class VariableCommandTest : public VmExprTest {
 protected:
  void SetUp() override {
    VmExprTest::SetUp();
    script::InstallCommandDefinitions(corvane::testing::CatalogDefinitions());
  }
  // task_ is destroyed with the fixture, so the executor must not keep pointing at it.
  void TearDown() override {
    Exec().running_task = nullptr;
    VmExprTest::TearDown();
  }

  // Lays the expressions out back to back, so each record's expr_offset is the running total of
  // the earlier lengths: an Element(kIntGrid, 1, 2) target is 31 bytes (6 + 11 + 11 + 3), so an
  // Int value record starts at offset 31. Every buffer the task points into is a fixture member,
  // so it stays alive while the handler runs.
  int8_t Run(int8_t (*handler)(), const std::vector<Record>& records) {
    expressions_.clear();
    records_.assign(records.size(), script::ArgRecord{});
    for (size_t i = 0; i < records.size(); ++i) {
      script::ArgRecord& r = records_[i];
      r.arg_id = uint8_t(i);
      r.selector = records[i].selector;
      r.op = records[i].op;
      r.expr_offset = uint32_t(expressions_.size());
      r.expr_length = records[i].expr.size();
      expressions_ += records[i].expr.str();
    }
    // The task is given a pointer to a pointer and a pointer to a count, so both are kept in
    // members rather than locals.
    first_record_ = records_.data();
    count_ = uint8_t(records.size());
    task_ = std::make_unique<ScriptTask>();
    task_->arg_counts = &count_;
    task_->arg_records = &first_record_;
    task_->expression_data = reinterpret_cast<const uint8_t*>(expressions_.data());
    Exec().running_task = task_.get();
    // Both tables have one entry, for the single instruction at pc 0, and the current argument
    // count must agree with count_.
    Exec().current_pc = 0;
    Exec().current_arg_count = count_;
    return handler();
  }

  std::string expressions_;
  std::vector<script::ArgRecord> records_;
  script::ArgRecord* first_record_ = nullptr;
  uint8_t count_ = 0;
  std::unique_ptr<ScriptTask> task_;
};

// Operator values as LET records carry them; the remainder case below passes 5 directly.
enum : uint8_t { kSet = 0, kAdd = 1, kSub = 2, kDiv = 4 };

TEST_F(VariableCommandTest, Let) {
  const std::string text_4000(4000, 't');
  struct Case {
    const char* name;
    std::function<void()> prepare;
    Record target;
    Record value;
    int32_t error;
    std::function<void()> check;
  };
  // Starting values the cases rely on: kInt is 5, kReal 2.5, kText "abc" and kIntGrid element 22
  // is 7. In the first case (1, 2) maps to 1 * 20 + 2 = 22, and 7 + 3 gives 10.
  const std::vector<Case> cases = {
      {"integer element with an operator",
       nullptr,
       {Tokens().Element(kIntGrid, 1, 2), 1, kAdd},
       {Tokens().Int(3)},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kIntGrid, 22), 10); }},
      {"integer value by its selector",
       nullptr,
       {Tokens().Var(kInt), 1, kSet},
       {Tokens().Int(7).Int(2).Op('/').Real(0.6).Op('+'), 2},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kInt, 0), 4); }},
      {"integer divided by 0 is unchanged",
       nullptr,
       {Tokens().Var(kInt), 1, kDiv},
       {Tokens().Int(0)},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kInt, 0), 5); }},
      {"real element takes real arithmetic whatever the selector",
       nullptr,
       {Tokens().Element(kRealList, 3), 1, kSet},
       {Tokens().Int(7).Int(2).Op('/'), 1},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kRealList, 3), 3.5); }},
      {"real divided by 0 is unchanged",
       nullptr,
       {Tokens().Var(kReal), 1, kDiv},
       {Tokens().Real(0)},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kReal, 0), 2.5); }},
      {"real remainder",
       [] { SetElementFromReal(kReal, 0, 7.9); },
       {Tokens().Var(kReal), 1, 5},
       {Tokens().Int(2)},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kReal, 0), 1.0); }},
      {"string assignment",
       nullptr,
       {Tokens().Element(kTextList, 2), 1, kSet},
       {Tokens().Text("new"), 3},
       0,
       [] { EXPECT_EQ(*GetStringElement(kTextList, 2), "new"); }},
      {"string append",
       nullptr,
       {Tokens().Var(kText), 1, kAdd},
       {Tokens().Text("def"), 3},
       0,
       [] { EXPECT_EQ(*GetStringElement(kText, 0), "abcdef"); }},
      {"string value in real arithmetic",
       nullptr,
       {Tokens().Var(kText), 1, kSet},
       {Tokens().Int(1).Int(2).Op('/').Op('s'), 4},
       0,
       [] { EXPECT_EQ(*GetStringElement(kText, 0), "0.500000"); }},
      {"append that would reach 4096 bytes is dropped",
       [&] { SetElementFromText(kText, 0, text_4000); },
       {Tokens().Var(kText), 1, kAdd},
       {Tokens().Text(std::string(200, 'u')), 3},
       0,
       [&] { EXPECT_EQ(*GetStringElement(kText, 0), text_4000); }},
      {"append up to 4095 bytes",
       [&] { SetElementFromText(kText, 0, text_4000); },
       {Tokens().Var(kText), 1, kAdd},
       {Tokens().Text(std::string(95, 'u')), 3},
       0,
       [] { EXPECT_EQ(GetStringElement(kText, 0)->size(), 4095u); }},
      {"a number into a string gives the empty text",
       nullptr,
       {Tokens().Var(kText), 1, kSet},
       {Tokens().Int(5), 3},
       0,
       [] { EXPECT_EQ(*GetStringElement(kText, 0), ""); }},
      {"other string operators",
       nullptr,
       {Tokens().Var(kText), 1, kSub},
       {Tokens().Text("a"), 3},
       101140,
       [] { EXPECT_EQ(*GetStringElement(kText, 0), "abc"); }},
      {"whole integer array",
       nullptr,
       {Tokens().Whole(kIntGrid), 1, kAdd},
       {Tokens().Int(9)},
       0,
       [] {
         // Adding 9 to the whole grid reaches the first and last of its 200 elements, and the
         // shape stays 10 by 20.
         EXPECT_EQ(GetIntegerElement(kIntGrid, 0), 9);
         EXPECT_EQ(GetIntegerElement(kIntGrid, 199), 9);
         EXPECT_EQ(FindVariable(kIntGrid)->dims[1], 20u);
       }},
      {"whole string array",
       nullptr,
       {Tokens().Whole(kTextList), 1, kSet},
       {Tokens().Text("w"), 3},
       0,
       [] { EXPECT_EQ(*GetStringElement(kTextList, 2), "w"); }},
      {"whole real array by its selector",
       nullptr,
       {Tokens().Whole(kRealList), 1, kSet},
       {Tokens().Int(7).Int(2).Op('/'), 1},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kRealList, 3), 3.0); }},
      {"through the indirect integer",
       nullptr,
       {Tokens().Open(kIndirectInteger).Open(kIntGrid, '`').Int(1).Int(2).Close().Close(), 1, kSub},
       {Tokens().Int(10)},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kIntGrid, 22), -3); }},
      {"indirect element outside its variable stores nothing",
       nullptr,
       {Tokens().Open(kIndirectInteger).Int(MakeReference(kInt, 5)).Close(), 1, kSet},
       {Tokens().Int(10)},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kInt, 0), 5); }},
      {"indirect through a system variable",
       nullptr,
       {Tokens().Open(kIndirectInteger).Int(MakeReference(kSysInt, 0)).Close(), 1, kSet},
       {Tokens().Int(1)},
       108230,
       nullptr},
      {"read-only system variable",
       nullptr,
       {Tokens().Element(kSysInt, 3), 1, kSet},
       {Tokens().Int(1)},
       101150,
       nullptr},
      {"real system variable ignores it",
       nullptr,
       {Tokens().Var(kSysReal), 1, kSet},
       {Tokens().Real(1)},
       0,
       nullptr},
      {"whole system variable does nothing",
       nullptr,
       {Tokens().Whole(kSysInt), 1, kSet},
       {Tokens().Int(1)},
       0,
       nullptr},
      {"undefined target",
       nullptr,
       {Tokens().Var(kUndeclared), 1, kSet},
       {Tokens().Int(1)},
       108010,
       nullptr},
      {"failing value stores nothing",
       nullptr,
       {Tokens().Var(kInt), 1, kSet},
       {Tokens().Var(kUndeclared)},
       108010,
       [] { EXPECT_EQ(GetIntegerElement(kInt, 0), 5); }},
  };
  // DeclareVariables runs before every case so that no case sees an earlier case's writes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeclareVariables();
    if (c.prepare) c.prepare();
    const int8_t result = Run(CmdLet, {c.target, c.value});
    // A handler reports failure with -1 and success with 0, whatever the error number.
    EXPECT_EQ(result, c.error == 0 ? 0 : -1);
    EXPECT_EQ(TakeError(), c.error);
    if (c.check) c.check();
  }
}

// Selector 1 gives integer arithmetic and selector 2 real arithmetic: 7 / 2 becomes 3.0 or 3.5 in
// a real variable. In the "sizes computed" case, kInt (5) * 2 gives 10 elements. A request for
// 4000001 elements or for a zero dimension fails and leaves the old variable as it was.
TEST_F(VariableCommandTest, Declarations) {
  struct Case {
    const char* name;
    int8_t (*handler)();
    Record target;
    Record value;
    int32_t error;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"DIMINT with sizes",
       CmdDimInt,
       {Tokens().Open(kUndeclared).Int(10).Int(20).Close()},
       {Tokens().Int(3)},
       0,
       [] {
         // Sizes 10 and 20 give 200 elements, and the value record fills all of them, the last
         // (199) included.
         const VariableRecord& r = *FindVariable(kUndeclared);
         EXPECT_EQ(r.type, VarType::kInteger);
         EXPECT_EQ(r.element_count, 200);
         EXPECT_EQ(GetIntegerElement(kUndeclared, 199), 3);
       }},
      {"sizes computed from variables",
       CmdDimInt,
       {Tokens().Open(kUndeclared).Var(kInt).Int(2).Op('*').Close()},
       {Tokens().Int(0)},
       0,
       [] { EXPECT_EQ(FindVariable(kUndeclared)->element_count, 10); }},
      {"DIMREAL value by its selector",
       CmdDimReal,
       {Tokens().Var(kUndeclared)},
       {Tokens().Int(7).Int(2).Op('/'), 2},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kUndeclared, 0), 3.5); }},
      {"DIMREAL in integer arithmetic",
       CmdDimReal,
       {Tokens().Var(kUndeclared)},
       {Tokens().Int(7).Int(2).Op('/'), 1},
       0,
       [] { EXPECT_DOUBLE_EQ(GetRealElement(kUndeclared, 0), 3.0); }},
      {"DIMSTR always uses integer arithmetic",
       CmdDimStr,
       {Tokens().Element(kTextList, 5)},
       {Tokens().Int(7).Int(2).Op('/').Op('s'), 4},
       0,
       [] {
         // A one-dimension DIMSTR of 5 gives elements 0 to 4. The value is still computed with
         // integer division, so 7 / 2 turns into the text "3".
         EXPECT_EQ(FindVariable(kTextList)->element_count, 5);
         EXPECT_EQ(*GetStringElement(kTextList, 4), "3");
       }},
      {"re-declaring resets the contents",
       CmdDimInt,
       {Tokens().Element(kIntGrid, 10, 20)},
       {Tokens().Int(0)},
       0,
       [] { EXPECT_EQ(GetIntegerElement(kIntGrid, 22), 0); }},
      {"too many elements keeps the variable",
       CmdDimInt,
       {Tokens().Element(kIntGrid, 4000001)},
       {Tokens().Int(0)},
       101100,
       [] {
         // The grid keeps its earlier size and contents after the oversized request.
         EXPECT_EQ(FindVariable(kIntGrid)->element_count, 200);
         EXPECT_EQ(GetIntegerElement(kIntGrid, 22), 7);
       }},
      {"no elements",
       CmdDimStr,
       {Tokens().Element(kText, 0)},
       {Tokens().Text("")},
       101110,
       [] { EXPECT_EQ(*GetStringElement(kText, 0), "abc"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeclareVariables();
    // Every case uses the same target-then-value record pair as LET.
    EXPECT_EQ(Run(c.handler, {c.target, c.value}), c.error == 0 ? 0 : -1);
    EXPECT_EQ(TakeError(), c.error);
    if (c.check) c.check();
  }
}

// Runs with no records return 0 and change nothing.
TEST_F(VariableCommandTest, MissingRecordsDoNothing) {
  EXPECT_EQ(Run(CmdLet, {}), 0);
  EXPECT_EQ(Run(CmdDimInt, {}), 0);
  // A LET without a value record assigns the empty value, not an earlier instruction's.
  ASSERT_EQ(Run(CmdLet, {{Tokens().Var(kInt)}, {Tokens().Int(8)}}), 0);
  // kInt was set to 8 just before, and reading 0 now shows the missing value record did not reuse
  // the earlier instruction's value.
  ASSERT_EQ(Run(CmdLet, {{Tokens().Var(kInt)}}), 0);
  EXPECT_EQ(GetIntegerElement(kInt, 0), 0);
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
}  // namespace corvane::vm::testing
