// Random token sequences, well-formed or not: the evaluator never reads outside the expression
// or its buffers (the sanitizers watch), and the compiled form agrees with the token loop on
// every observable result: values, errors, the last variable and the last index list.
#include <random>
#include <string>
#include <vector>

#include "runtime/run_control.h"
#include "script/vm/expr_cache.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_slots.h"
#include "vm_expr/vm_expr_fixture.h"

namespace corvane::vm::testing {
namespace {

using EvaluatorRandomTest = VmExprTest;

struct Outcome {
  int64_t integer = 0;
  double real = 0;
  std::string text;
  int32_t error = 0;
  LastVariable last;
  std::vector<int64_t> indices;
};

Outcome Evaluate(const std::string& bytes, bool real_arithmetic) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t size = uint32_t(bytes.size());
  Outcome o;
  if (real_arithmetic) {
    o.real = EvalRealRealArith(data, size);
  } else {
    o.integer = EvalIntegerIntArith(data, size);
  }
  o.last = LastVariableRecord();
  o.indices.assign(LastIndexValues(), LastIndexValues() + LastIndexCount());
  o.error = runtime::AnyErrorReported() ? runtime::FirstError().id : 0;
  runtime::ResetErrorReporting();
  runtime::QuitFlag() = false;
  char out[kStringCapacity];
  const uint32_t length = EvalTextIntArith(data, size, out, sizeof out);
  o.text.assign(out, length);
  runtime::ResetErrorReporting();
  runtime::QuitFlag() = false;
  return o;
}

std::string RandomExpression(std::mt19937& rng) {
  static const int kNumbers[] = {
      kInt,    kIntGrid,         kReal,         kText,         kTextList, kRealList, kUndeclared,
      kSysInt, kIndirectInteger, kIndirectReal, kIndirectType, 1999,      70};
  static const char kOps[] = "+-*/%AO^&|=!<>SZR,)isM";
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  Tokens t;
  const int count = 1 + pick(14);
  for (int i = 0; i < count; ++i) {
    switch (pick(9)) {
      case 0:
        t.Int(int64_t(pick(40)) - 10);
        break;
      case 1:
        t.Byte(int8_t(pick(256)));
        break;
      case 2:
        t.Real(double(pick(100)) / 8 - 3);
        break;
      case 3:
      case 4: {
        const char kinds[] = {0, 0, 0, '`', '#'};
        t.Var(kNumbers[pick(13)], kinds[pick(5)]);
        break;
      }
      case 5:
        t.Open(kNumbers[pick(13)], pick(4) == 0 ? '`' : 0);
        break;
      case 6: {
        const char op = kOps[pick(int(sizeof kOps) - 1)];
        if (op == 'M') {
          t.Text(pick(2) ? "12" : "0x1f");
        } else {
          t.Op(op);
        }
        break;
      }
      case 7:
        t.Close();
        break;
      default:
        if (pick(4) == 0) t.Whole(kNumbers[pick(13)]);
        break;
    }
  }
  std::string bytes = t.str();
  // Now and then a damaged tail: cut inside a token or garbage after the last one.
  if (pick(8) == 0 && !bytes.empty()) bytes.resize(size_t(pick(int(bytes.size()))));
  if (pick(16) == 0) bytes += std::string(1 + size_t(pick(3)), char(pick(256)));
  return bytes;
}

// A well-formed expression tree written in postfix, mostly numeric, over the fixture's
// variables and arrays.
void AppendTree(std::mt19937& rng, int depth, Tokens* t) {
  static const char kBinary[] = "+-*/%AO^&|=!<>SZ";
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  switch (depth <= 0 ? pick(3) : pick(7)) {
    case 0: {
      // Mostly small numbers; now and then the edges where the operators wrap or refuse.
      static const int64_t kEdges[] = {INT64_MIN, INT64_MAX, -1, 0};
      t->Int(pick(8) == 0 ? kEdges[pick(4)] : int64_t(pick(40)) - 10);
      break;
    }
    case 1:
      t->Real(double(pick(100)) / 8 - 3);
      break;
    case 2: {
      // User variables, and system variables: integer, real, text, undeclared, indirect.
      const int scalars[] = {kInt,  kReal,   kInt,     kReal,          kUndeclared,
                             kText, kSysInt, kSysReal, kSysText,       kIndirectInteger,
                             kInt,  kReal,   kSysInt,  kSysUndeclared, kSysInt};
      t->Var(scalars[pick(15)], pick(6) == 0 ? (pick(2) ? '`' : '#') : 0);
      break;
    }
    case 3:
      AppendTree(rng, depth - 1, t);
      t->Op('R');
      break;
    case 4: {
      // An element with indices that are mostly in range: of a user array, or of a system
      // variable's elements (read through its reader).
      if (pick(4) == 0) {
        t->Open(pick(3) ? kSysInt : kSysText, pick(8) == 0 ? '`' : 0);
        if (pick(3) == 0) {
          AppendTree(rng, depth - 2, t);
        } else {
          t->Int(pick(18));
        }
        t->Close();
        break;
      }
      const int kind = pick(3);  // a grid, a real list or an integer list
      const bool grid = kind == 0;
      t->Open(grid ? kIntGrid : kind == 1 ? kRealList : kIntList, pick(8) == 0 ? '#' : 0);
      const int count = grid ? 2 - (pick(10) == 0) : 1;
      for (int i = 0; i < count; ++i) {
        const int r = pick(4);
        if (r == 0) {
          AppendTree(rng, depth - 2, t);
        } else if (r == 1 && !grid) {
          t->Var(kInt);  // the one-index element by a variable
        } else {
          t->Int(pick(grid ? 11 : kind == 1 ? 5 : 7));
        }
      }
      t->Close();
      break;
    }
    default:
      AppendTree(rng, depth - 1, t);
      AppendTree(rng, depth - 1, t);
      t->Op(kBinary[pick(int(sizeof kBinary) - 1)]);
      break;
  }
}

// A well-formed text expression: literals (with escapes), string variables and elements,
// numbers converted with "s", concatenations, and now and then a mistake (a number joined to a
// text, a numeric variable used as a text); at the top, sometimes an equality of two texts.
void AppendTextTree(std::mt19937& rng, int depth, Tokens* t) {
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  static const char* const kLiterals[] = {"item", "", "a\\b", "x\\ny", "7", "abc", "tab\\t"};
  switch (depth <= 0 ? pick(3) : pick(5)) {
    case 0:
      t->Text(kLiterals[pick(7)]);
      break;
    case 1: {
      const int texts[] = {kText, kText, kInt, kUndeclared, kSysText};
      t->Var(texts[pick(5)]);
      break;
    }
    case 2:
      AppendTree(rng, 2, t);
      t->Op('s');
      break;
    case 3:
      if (pick(3) == 0) {
        t->Open(kTextList);
        t->Int(pick(4));
        t->Close();
      } else {
        AppendTree(rng, 1, t);
      }
      break;
    default:
      AppendTextTree(rng, depth - 1, t);
      AppendTextTree(rng, depth - 1, t);
      t->Op('+');
      break;
  }
}

TEST_F(EvaluatorRandomTest, CompiledFormsAgreeWithTheTokenLoop) {
  std::mt19937 rng(20261213);
  int agreed = 0;
  int clean_variable_reads = 0;  // the kind the compiled form takes
  int text_expressions = 0;
  int clean_texts = 0;
  int quick_values = 0;
  int register_values = 0;
  int register_targets = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string bytes;
    if (n % 3 == 0) {
      bytes = RandomExpression(rng);
    } else if (n % 3 == 1 && n % 2 == 0) {
      Tokens text;
      AppendTextTree(rng, 3, &text);
      if (rng() % 3 == 0) {
        AppendTextTree(rng, 2, &text);
        text.Op(rng() % 2 ? '=' : '!');
      }
      bytes = text.str();
      if (!bytes.empty()) ++text_expressions;
    } else {
      Tokens tree;
      AppendTree(rng, 4, &tree);
      bytes = tree.str();
    }
    for (const bool real_arithmetic : {false, true}) {
      expr::EnableCompiledForms(true);
      const Outcome fast = Evaluate(bytes, real_arithmetic);
      expr::EnableCompiledForms(false);
      const Outcome slow = Evaluate(bytes, real_arithmetic);
      SCOPED_TRACE(::testing::PrintToString(bytes));
      ASSERT_EQ(fast.integer, slow.integer);
      const bool both_nan = fast.real != fast.real && slow.real != slow.real;
      if (!both_nan) {
        ASSERT_EQ(fast.real, slow.real);
      }
      ASSERT_EQ(fast.text, slow.text);
      ASSERT_EQ(fast.error, slow.error);
      ASSERT_EQ(fast.last.number, slow.last.number);
      ASSERT_EQ(fast.last.element, slow.last.element);
      ASSERT_EQ(fast.last.whole, slow.last.whole);
      ASSERT_EQ(fast.last.kind, slow.last.kind);
      ASSERT_EQ(fast.indices, slow.indices);
      ++agreed;
      if (slow.error == 0 && slow.last.number >= kFirstUserVariable && slow.text.empty()) {
        ++clean_variable_reads;
      }
      if (slow.error == 0 && !slow.text.empty()) ++clean_texts;
    }
    // The value-only quick path (IF, LET, calls) gives the token loop's value whenever it
    // answers, and answers only where the token loop reports nothing.
    std::vector<MixedStep> mixed;
    std::vector<IntStep> steps;
    CompiledExpression compiled;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (CompileExpression(data, uint32_t(bytes.size()), &mixed, &steps, &compiled)) {
      compiled.mixed = mixed.data();
      compiled.steps = steps.data();
      int64_t value = 0;
      expr::EnableCompiledForms(false);
      const Outcome slow = Evaluate(bytes, false);
      expr::EnableCompiledForms(true);
      SCOPED_TRACE(::testing::PrintToString(bytes));
      if (expr::QuickIntegerValue(compiled, &value)) {
        ASSERT_EQ(slow.error, 0);
        ASSERT_EQ(value, slow.integer);
        ++quick_values;
      }
      // The fast executor's register code and LET targets: the same value or element, and
      // only where the token loop reports nothing.
      int64_t register_value = 0;
      if (slots::RunProgramOnce(compiled.steps, compiled.int_count, &register_value) == 1) {
        ASSERT_EQ(slow.error, 0);
        ASSERT_EQ(register_value, slow.integer);
        ++register_values;
      }
      int64_t* element = nullptr;
      if (slots::TargetOnce(compiled.steps, compiled.int_count, &element) == 1) {
        ASSERT_EQ(slow.error, 0);
        const VariableRecord* record = FindVariable(slow.last.number);
        ASSERT_TRUE(record != nullptr && record->type == VarType::kInteger);
        ASSERT_EQ(element, record->ints.data() + slow.last.element);
        ++register_targets;
      }
    }
  }
  expr::EnableCompiledForms(true);
  EXPECT_EQ(agreed, 8000);
  // The sequences must exercise the compiled form often, not only its refusals.
  EXPECT_GT(clean_variable_reads, 1500) << clean_variable_reads;
  EXPECT_GT(text_expressions, 500) << text_expressions;
  EXPECT_GT(clean_texts, 400) << clean_texts;
  EXPECT_GT(quick_values, 1000) << quick_values;
  EXPECT_GT(register_values, 800) << register_values;
  EXPECT_GT(register_targets, 30) << register_targets;
}

}  // namespace
}  // namespace corvane::vm::testing
