/*
 * Checks the expression evaluator case by case over the fixture's variables: each token sequence
 * runs through the integer, real and two text entries, first with compiled forms on and then off,
 * and every mode must give the tabled result. Further tests cover the selector entries and range
 * conversions, the record of the last variable and its index list, reference-only and load-time
 * modes, every error id together with the stack, string, nesting and index limits, a cached
 * compiled form whose bytes change underneath it, and hex texts that fail silently. Tests that
 * switch compiled forms off turn them back on before they finish, so the next test starts in the
 * default mode.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/run_control.h"
#include "script/vm/expr_cache.h"
#include "vm_expr/vm_expr_fixture.h"

namespace corvane::vm::testing {
namespace {

using EvaluatorTest = VmExprTest;

// Results of one expression in the four modes: integer, real, text (integer arithmetic), text
// (real arithmetic). A null text means the result is a number (the text entry writes nothing).
struct ValueCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* name;
  Tokens expr;
  // Expected result of EvalIntegerIntArith.
  int64_t integer;
  // Expected result of EvalRealRealArith, compared with EXPECT_DOUBLE_EQ.
  double real;
  // Expected buffer of EvalTextIntArith; null means the buffer stays "untouched" and the returned
  // length is 0.
  const char* text_int;
  // Expected buffer of EvalTextRealArith; only its content is checked, not the returned length.
  const char* text_real;
};

// Declared ahead so the case table stays next to the test that uses it.
void ExpectValues(const ValueCase& c);

TEST_F(EvaluatorTest, ValuesInEveryMode) {
  // Two of these joined must give back 3000 bytes, not 6000: concatenation past capacity keeps the
  // left operand.
  const std::string long_text(3000, 'a');
  // Reading the columns: "7 % 0" gives 0 in integer arithmetic but 7 in real arithmetic;
  // "multiply" truncates 0.5 to 0 first, so 6 * 0 = 0 against 3.0; in "indices use integer
  // arithmetic" the index 3 / 2 becomes 1 and 2.9 becomes 2, selecting grid element (1, 2) whose
  // value is 7.
  const std::vector<ValueCase> cases = {
      {"empty expression", Tokens(), 0, 0, nullptr, nullptr},
      {"byte sign-extends", Tokens().Byte(-1), -1, -1, nullptr, nullptr},
      {"word sign-extends", Tokens().Word(-32768), -32768, -32768, nullptr, nullptr},
      {"int32", Tokens().Int32(-100000), -100000, -100000, nullptr, nullptr},
      {"real literal truncates in int arithmetic", Tokens().Real(-2.9), -2, -2.9, nullptr, nullptr},
      {"10 / 0", Tokens().Int(10).Int(0).Op('/'), 0, 0, nullptr, nullptr},
      {"7 % 0", Tokens().Int(7).Int(0).Op('%'), 0, 7, nullptr, nullptr},
      {"-7 % 2 has the sign of l", Tokens().Int(-7).Int(2).Op('%'), -1, -7, nullptr, nullptr},
      {"-7 / 2 truncates toward zero", Tokens().Int(-7).Int(2).Op('/'), -3, -3.5, nullptr, nullptr},
      {"min / -1 wraps", Tokens().Int(INT64_MIN).Int(-1).Op('/'), INT64_MIN, 9.2233720368547758e18,
       nullptr, nullptr},
      {"add wraps", Tokens().Int(INT64_MAX).Int(1).Op('+'), INT64_MIN, 9.2233720368547758e18,
       nullptr, nullptr},
      {"multiply", Tokens().Int(6).Real(0.5).Op('*'), 0, 3, nullptr, nullptr},
      {"subtract and negate", Tokens().Int(2).Int(5).Op('-').Op('R'), 3, 3, nullptr, nullptr},
      {"bitwise only in int arithmetic", Tokens().Int(6).Int(3).Op('A'), 2, 6, nullptr, nullptr},
      {"or", Tokens().Int(6).Int(3).Op('O'), 7, 6, nullptr, nullptr},
      {"xor", Tokens().Int(6).Int(3).Op('^'), 5, 6, nullptr, nullptr},
      {"logical and", Tokens().Int(2).Int(0).Op('&'), 0, 0, nullptr, nullptr},
      {"logical or", Tokens().Int(2).Int(0).Op('|'), 1, 1, nullptr, nullptr},
      {"less is signed", Tokens().Int(-1).Int(1).Op('<'), 1, 1, nullptr, nullptr},
      {"greater", Tokens().Real(1.5).Real(1.2).Op('>'), 0, 1, nullptr, nullptr},
      {"less or equal", Tokens().Int(3).Int(3).Op('S'), 1, 1, nullptr, nullptr},
      {"greater or equal", Tokens().Int(2).Int(3).Op('Z'), 0, 0, nullptr, nullptr},
      {"equal numbers", Tokens().Real(0.5).Real(0.25).Op('='), 1, 0, nullptr, nullptr},
      {"not equal numbers", Tokens().Real(0.5).Real(0.25).Op('!'), 0, 1, nullptr, nullptr},
      {"1 + 2 as text", Tokens().Int(1).Int(2).Op('+').Op('s'), 0, 0, "3", "3.000000"},
      {"negative as text", Tokens().Int(-42).Op('s'), 0, 0, "-42", "-42.000000"},
      {"lowest integer as text", Tokens().Int(INT64_MAX).Int(1).Op('+').Op('s'), 0, 0,
       "-9223372036854775808", "9223372036854775808.000000"},
      {"concatenation", Tokens().Text("ab").Text("cd").Op('+'), 0, 0, "abcd", "abcd"},
      {"concatenation of 3000 + 3000 keeps the left",
       Tokens().Text(long_text).Text(long_text).Op('+'), 0, 0, long_text.c_str(),
       long_text.c_str()},
      {"strings equal", Tokens().Text("ab").Text("ab").Op('='), 1, 1, nullptr, nullptr},
      {"strings differ in length", Tokens().Text("ab").Text("abc").Op('!'), 1, 1, nullptr, nullptr},
      {"escapes", Tokens().Text("a\\nb\\tc\\\\d\\qe"), 0, 0, "a\nb\tc\\dqe", "a\nb\tc\\dqe"},
      {"backslash before the closing quote ends the literal", Tokens().Text("ab\\\"cd"), 0, 0, "ab",
       "ab"},
      {"other quote byte", Tokens().Text("x\"y", '\''), 0, 0, "x\"y", "x\"y"},
      {"two-byte character with a backslash trail byte", Tokens().Text("\x95\\n"), 0, 0, "\x95\\n",
       "\x95\\n"},
      {"i on 12.5", Tokens().Text("12.5").Op('i'), 12, 12.5, nullptr, nullptr},
      {"i on 0x1F", Tokens().Text("0x1F").Op('i'), 31, 31, nullptr, nullptr},
      {"i reads hex up to the first other byte", Tokens().Text("0xfFzz").Op('i'), 255, 255, nullptr,
       nullptr},
      {"i on -42", Tokens().Text("-42").Op('i'), -42, -42, nullptr, nullptr},
      {"i on the empty text", Tokens().Text("").Op('i'), 0, 0, nullptr, nullptr},
      {"i leaves a number alone", Tokens().Int(9).Op('i'), 9, 9, nullptr, nullptr},
      {"integer variable", Tokens().Var(kInt), 5, 5, nullptr, nullptr},
      {"real variable truncates in int arithmetic", Tokens().Var(kReal), 2, 2.5, nullptr, nullptr},
      {"string variable in a numeric argument is 0", Tokens().Var(kText), 0, 0, "abc", "abc"},
      {"array element", Tokens().Element(kIntGrid, 9, 19), 199, 199, nullptr, nullptr},
      {"indices use integer arithmetic in every mode",
       Tokens().Open(kIntGrid).Int(3).Int(2).Op('/').Op(',').Real(2.9).Close(), 7, 7, nullptr,
       nullptr},
      {"string array element", Tokens().Element(kTextList, 1).Text("!").Op('+'), 0, 0, "yy!",
       "yy!"},
      {"element value used in arithmetic", Tokens().Element(kIntGrid, 1, 2).Int(3).Op('*'), 21, 21,
       nullptr, nullptr},
      {"scalar with an extra index", Tokens().Element(kInt, 0), 5, 5, nullptr, nullptr},
      {"nested index list",
       Tokens().Open(kIntGrid).Element(kIntGrid, 1, 2).Int(2).Op('+').Op(',').Int(19).Close(), 199,
       199, nullptr, nullptr},
      {"reference kind 1", Tokens().Open(kIntGrid, '`').Int(1).Int(2).Close(),
       MakeReference(kIntGrid, 22), double(MakeReference(kIntGrid, 22)), nullptr, nullptr},
      {"reference kind 2 of a scalar", Tokens().Var(kInt, '#'), MakeReference(kInt, 0),
       double(MakeReference(kInt, 0)), nullptr, nullptr},
      {"reference to a system variable is 0", Tokens().Var(kSysInt, '`'), 0, 0, nullptr, nullptr},
      {"system integer through the hook", Tokens().Element(kSysInt, 3), 103, 103, nullptr, nullptr},
      {"system text through the hook", Tokens().Element(kSysText, 321), 0, 0, "A", "A"},
      {"indirect integer",
       Tokens().Open(kIndirectInteger).Open(kIntGrid, '`').Int(1).Int(2).Close().Close(), 7, 7,
       nullptr, nullptr},
      {"indirect integer of a real truncates",
       Tokens().Open(kIndirectInteger).Var(kReal, '`').Close(), 2, 2, nullptr, nullptr},
      {"indirect real", Tokens().Open(kIndirectReal).Var(kReal, '`').Close(), 2, 2.5, nullptr,
       nullptr},
      {"indirect text", Tokens().Open(kIndirectText).Open(kTextList, '`').Int(1).Close().Close(), 0,
       0, "yy", "yy"},
      {"indirect type", Tokens().Open(kIndirectType).Var(kRealList, '`').Close(), 2, 2, nullptr,
       nullptr},
      {"indirect type below 1000", Tokens().Open(kIndirectType).Int(MakeReference(10, 0)).Close(),
       0, 0, nullptr, nullptr},
      {"indirect with the element's own indices",
       Tokens().Open(kIndirectInteger).Var(kIntGrid, '`').Int(9).Int(19).Close(), 199, 199, nullptr,
       nullptr},
      {"whole variable pushes 0", Tokens().Whole(kIntGrid), 0, 0, nullptr, nullptr},
  };
  // Numeric expressions also run in their compiled form; both forms must agree.
  for (const bool compiled : {true, false}) {
    // The switch is global, so it affects every entry called from ExpectValues until it is set
    // again.
    expr::EnableCompiledForms(compiled);
    for (const ValueCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (compiled ? " (compiled)" : " (tokens)"));
      ExpectValues(c);
    }
  }
  // Restores the default for later tests; the loop above leaves compiled forms off.
  expr::EnableCompiledForms(true);
}

// Runs one case through all four entries; every expectation is independent, so a wrong mode does
// not hide the others.
void ExpectValues(const ValueCase& c) {
  {
    EXPECT_EQ(EvalIntegerIntArith(c.expr.data(), c.expr.size()), c.integer);
    EXPECT_DOUBLE_EQ(EvalRealRealArith(c.expr.data(), c.expr.size()), c.real);
    // The sentinel shows whether the text entry wrote at all; numeric results must leave it in
    // place.
    char out[4096] = "untouched";
    const uint32_t length = EvalTextIntArith(c.expr.data(), c.expr.size(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.text_int ? c.text_int : "untouched");
    // The returned length is the written text's byte count, and 0 when the result is a number.
    EXPECT_EQ(length, c.text_int ? std::string(c.text_int).size() : 0u);
    // The buffer is reset so the real-arithmetic text entry is judged on its own output.
    std::strcpy(out, "untouched");
    EvalTextRealArith(c.expr.data(), c.expr.size(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.text_real ? c.text_real : "untouched");
    // None of these cases may report an error; error ids are covered in ErrorsAndLimits.
    EXPECT_FALSE(runtime::AnyErrorReported());
  }
}

TEST_F(EvaluatorTest, EntryConversions) {
  const Tokens half = Tokens().Real(-7.5);
  // -7.5 truncates toward zero to -7 under real arithmetic; in the integer-arithmetic real entry
  // the literal is already truncated, giving -7.0.
  EXPECT_EQ(EvalIntegerRealArith(half.data(), half.size()), -7);
  EXPECT_DOUBLE_EQ(EvalRealIntArith(half.data(), half.size()), -7.0);
  const Tokens big = Tokens().Real(1e300);
  // 1e300 lies outside the int64 range and must come out as INT64_MIN.
  EXPECT_EQ(EvalIntegerRealArith(big.data(), big.size()), INT64_MIN);  // no undefined cast
  const Tokens nan = Tokens().Real(NAN).Real(NAN);
  // NaN compares as IEEE 754: unordered comparisons are false, "!" is true.
  for (char op : {'<', '>', 'S', 'Z', '='}) {
    // A copy of the two NaN operands, so each operator runs on a fresh sequence.
    Tokens t = nan;
    t.Op(op);
    EXPECT_EQ(EvalIntegerRealArith(t.data(), t.size()), 0) << op;
  }
  Tokens ne = nan;
  ne.Op('!');
  // Only "!" is true for NaN operands.
  EXPECT_EQ(EvalIntegerRealArith(ne.data(), ne.size()), 1);
  // Selectors 2 and 4 use real arithmetic for numbers; text selector 4 only.
  const Tokens third = Tokens().Int(7).Int(2).Op('/');
  // 7 / 2: selector 1 divides integers (3); selector 2 computes 3.5 and truncates it to 3 on the
  // integer entry.
  EXPECT_EQ(EvalIntegerBySelector(1, third.data(), third.size()), 3);
  EXPECT_EQ(EvalIntegerBySelector(2, third.data(), third.size()), 3);
  EXPECT_DOUBLE_EQ(EvalRealBySelector(2, third.data(), third.size()), 3.5);
  // Selector 3 is a text selector with integer arithmetic, so the real entry gets 3.0, not 3.5.
  EXPECT_DOUBLE_EQ(EvalRealBySelector(3, third.data(), third.size()), 3.0);
  Tokens as_text = third;
  as_text.Op('s');
  char out[64];
  // For text, selector 2 still uses integer arithmetic ("3"); only selector 4 gives "3.500000".
  EvalTextBySelector(2, as_text.data(), as_text.size(), out, sizeof out);
  EXPECT_STREQ(out, "3");
  EvalTextBySelector(4, as_text.data(), as_text.size(), out, sizeof out);
  EXPECT_STREQ(out, "3.500000");
  // The text entries cut to the caller's capacity.
  const Tokens word = Tokens().Text("abcdef");
  // A capacity of 4 holds 3 bytes plus the terminator, and the returned length counts only those
  // 3.
  EXPECT_EQ(EvalTextIntArith(word.data(), word.size(), out, 4), 3u);
  EXPECT_STREQ(out, "abc");
  // None of the conversions above may record an error id.
  EXPECT_EQ(TakeError(), 0);
}

void ExpectLastVariable(const Tokens& expr, const LastVariable& expected,
                        const std::vector<int64_t>& indices);

// Checks what the evaluator records about the last variable token it handled: number, element
// offset, whole flag, reference kind and the last index list.
TEST_F(EvaluatorTest, LastVariableRecord) {
  struct Case {
    const char* name;
    Tokens expr;
    // Compared field by field as number, element, whole and kind in ExpectLastVariable.
    LastVariable last;
    std::vector<int64_t> indices;
  };
  // Grid offsets are row * 20 + column: (9, 19) gives 199 and (1, 2) gives 22. In "the last token
  // wins" the real variable replaces the record, but the index list {1, 2} stays from the earlier
  // element. An indirect read records the referenced element while its index list holds the
  // reference value.
  const std::vector<Case> cases = {
      {"scalar", Tokens().Var(kInt), {kInt, 0, false, 0}, {}},
      {"element", Tokens().Element(kIntGrid, 9, 19), {kIntGrid, 199, false, 0}, {9, 19}},
      {"reference kind",
       Tokens().Open(kIntGrid, '#').Int(1).Int(2).Close(),
       {kIntGrid, 22, false, 2},
       {1, 2}},
      {"whole variable", Tokens().Whole(kTextList, '`'), {kTextList, 0, true, 1}, {}},
      {"the last token wins",
       Tokens().Element(kIntGrid, 1, 2).Var(kReal).Op('+'),
       {kReal, 0, false, 0},
       {1, 2}},
      {"indirect read names the referenced element",
       Tokens().Open(kIndirectInteger).Open(kIntGrid, '`').Int(9).Int(19).Close().Close(),
       {kIntGrid, 199, false, 0},
       {MakeReference(kIntGrid, 199)}},
      {"constant", Tokens().Int(4), {0, 0, false, 0}, {}},
  };
  // Each case runs in both forms, so the compiled form must keep the same record as the token
  // loop.
  for (const Case& c : cases) {
    for (const bool compiled : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (compiled ? " (compiled)" : " (tokens)"));
      expr::EnableCompiledForms(compiled);
      ExpectLastVariable(c.expr, c.last, c.indices);
    }
  }
  expr::EnableCompiledForms(true);
  EXPECT_EQ(TakeError(), 0);
}

// Only the integer entry runs; the record read is the state left by that one evaluation.
void ExpectLastVariable(const Tokens& expr, const LastVariable& expected,
                        const std::vector<int64_t>& indices) {
  {
    EvalIntegerIntArith(expr.data(), expr.size());
    const LastVariable& last = LastVariableRecord();
    EXPECT_EQ(last.number, expected.number);
    EXPECT_EQ(last.element, expected.element);
    EXPECT_EQ(last.whole, expected.whole);
    EXPECT_EQ(last.kind, expected.kind);
    EXPECT_EQ(std::vector<int64_t>(LastIndexValues(), LastIndexValues() + LastIndexCount()),
              indices);
  }
}

TEST_F(EvaluatorTest, ReferenceOnlyModeNamesWithoutReading) {
  // In this mode a variable token is named but not read, so an undeclared variable reports
  // nothing.
  SetReferenceOnly(true);
  // An undeclared variable with its sizes, as a declaration writes it.
  const Tokens dims = Tokens().Open(kUndeclared).Int(10).Int(20).Close();
  // The sizes 10 and 20 arrive as the index list, the way a declaration reads them.
  EvalIntegerIntArith(dims.data(), dims.size());
  EXPECT_EQ(LastVariableRecord().number, kUndeclared);
  EXPECT_EQ(std::vector<int64_t>(LastIndexValues(), LastIndexValues() + LastIndexCount()),
            (std::vector<int64_t>{10, 20}));
  const Tokens scalar = Tokens().Var(kUndeclared);
  EvalIntegerIntArith(scalar.data(), scalar.size());
  // A scalar leaves an empty index list; the {10, 20} from the previous evaluation does not
  // survive.
  EXPECT_EQ(LastIndexCount(), 0);
  // Inside an index list variables are still read (and checked).
  const Tokens sized = Tokens().Open(kUndeclared).Var(kInt).Close();
  EvalIntegerIntArith(sized.data(), sized.size());
  // The index variable kInt is read (value 5) even in reference-only mode.
  EXPECT_EQ(LastIndexValues()[0], 5);
  SetReferenceOnly(false);
  EXPECT_EQ(TakeError(), 0);
  EvalIntegerIntArith(scalar.data(), scalar.size());
  // With the mode off, the same undeclared read reports 108010.
  EXPECT_EQ(TakeError(), 108010);
}

TEST_F(EvaluatorTest, LoadTimeTableOnlyAcceptsConstants) {
  // With the load-time opcode table only constants evaluate; "LABEL_" joined with 3 as text gives
  // "LABEL_3" and sees no variable.
  UseLoadTimeOpcodes(true);
  ClearVariableSeen();
  const Tokens constant = Tokens().Text("LABEL_").Int(3).Op('s').Op('+');
  char out[64] = "";
  EvalTextIntArith(constant.data(), constant.size(), out, sizeof out);
  EXPECT_STREQ(out, "LABEL_3");
  EXPECT_FALSE(VariableSeen());
  // Every variable form, whether scalar, element, whole or undeclared, is marked as seen and makes
  // the evaluation fail.
  for (const Tokens& t : {Tokens().Var(kInt), Tokens().Element(kIntGrid, 1, 2),
                          Tokens().Whole(kIntGrid), Tokens().Var(kUndeclared)}) {
    ClearVariableSeen();
    EvalIntegerIntArith(t.data(), t.size());
    EXPECT_TRUE(VariableSeen());
    EXPECT_TRUE(LastEvaluationFailed());
  }
  UseLoadTimeOpcodes(false);
  // The load-time failures above record no error id.
  EXPECT_EQ(TakeError(), 0);  // no message at load time
}

// Every error stops the evaluation with its id; the limits never let a buffer overflow.
TEST_F(EvaluatorTest, ErrorsAndLimits) {
  std::string long_string_var(5000, 'z');
  // 5000 bytes exceed the evaluator's text limit; reading this element must fail with 900033, the
  // same id as a 4096-byte literal.
  ASSERT_TRUE(SetElementFromText(kTextList, 2, long_string_var));
  Tokens full_stack, over_stack, many_strings, too_many_strings, deep, too_deep;
  // 1024 one-byte pushes fill the stack exactly; one more overflows it.
  for (int i = 0; i < 1024; ++i) full_stack.Byte(1);
  over_stack = full_stack;
  over_stack.Byte(1);
  // 1023 string literals fit; the 1024th exceeds the string limit.
  for (int i = 0; i < 1023; ++i) many_strings.Text("s");
  too_many_strings = many_strings;
  too_many_strings.Text("s");
  // 128 nested opens closed again fit; 129 unclosed opens exceed the nesting limit before any
  // close is read.
  for (int i = 0; i < 128; ++i) deep.Open(kInt);
  for (int i = 0; i < 128; ++i) deep.Close();
  for (int i = 0; i < 129; ++i) too_deep.Open(kInt);
  struct Case {
    const char* name;
    Tokens expr;
    int32_t error;
  };
  // The last two cases differ in one point: an operator inside an index list may use values pushed
  // after the Open but not values pushed before it, so Int(1) Open Op('+') fails while Open Int(1)
  // Op('+') gives 0.
  const std::vector<Case> cases = {
      {"undefined variable", Tokens().Var(kUndeclared), 108010},
      {"undefined array", Tokens().Element(kUndeclared, 1), 108010},
      {"index beyond its dimension", Tokens().Element(kIntGrid, 10, 0), 107010},
      {"negative index", Tokens().Element(kIntGrid, 0, -1), 107010},
      {"fewer indices than dimensions", Tokens().Element(kIntGrid, 1), 107020},
      {"indirect without an index", Tokens().Open(kIndirectInteger).Close(), 107020},
      {"indirect with the wrong index count",
       Tokens().Open(kIndirectInteger).Var(kIntGrid, '`').Int(1).Close(), 107020},
      {"indirect index out of range",
       Tokens().Open(kIndirectInteger).Var(kIntGrid, '`').Int(1).Int(20).Close(), 107010},
      {"string plus number", Tokens().Text("a").Int(1).Op('+'), 160010},
      {"number equals string", Tokens().Int(1).Text("a").Op('='), 160010},
      {"string index", Tokens().Open(kIntGrid).Text("1").Int(0).Close(), 160010},
      {"i on 1e3", Tokens().Text("1e3").Op('i'), 108210},
      {"i on a two-byte character", Tokens().Text("1\x82\xa0").Op('i'), 108210},
      {"unknown opcode", Tokens().Int(1).Op('?'), 900030},
      {"1024 elements fit", full_stack, 0},
      {"1025 elements", over_stack, 900031},
      {"1023 strings fit", many_strings, 0},
      {"1024 strings", too_many_strings, 900032},
      {"literal of 4095 bytes fits", Tokens().Text(std::string(4095, 'q')), 0},
      {"literal of 4096 bytes", Tokens().Text(std::string(4096, 'q')), 900033},
      {"escapes count after decoding", Tokens().Text(std::string(4094, 'q') + "\\n"), 0},
      {"string variable of 5000 bytes", Tokens().Element(kTextList, 2), 900033},
      {"128 nested index lists fit", deep, 0},
      {"129 nested index lists", too_deep, 900034},
      {"8 indices fit", Tokens().Element(kInt, 0, 0, 0, 0, 0, 0, 0, 0), 0},
      {"9 indices", Tokens().Element(kInt, 0, 0, 0, 0, 0, 0, 0, 0, 0), 900035},
      {"operand length past the end", Tokens().Bytes(std::string("L\x08\x00\x01\x02", 5)), 900036},
      {"header cut short", Tokens().Int(1).Bytes("L\x01"), 900036},
      {"literal operand too short", Tokens().Bytes(std::string("L\x02\x00\x01\x02", 5)), 900036},
      {"variable operand too short", Tokens().Bytes(std::string("H\x01\x00\x00", 4)), 900036},
      {"operator without operands", Tokens().Int(1).Op('-'), 900036},
      {"close without open", Tokens().Close(), 900036},
      {"operator reaching below the index list", Tokens().Int(1).Open(kInt).Op('+').Close(),
       900036},
      {"operator consuming the placeholder", Tokens().Open(kInt).Int(1).Op('+').Close(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A buffer of full string capacity, so only the evaluator's own limits can fail a case.
    char out[kStringCapacity];
    EvalTextIntArith(c.expr.data(), c.expr.size(), out, sizeof out);
    // The failure flag and the quit flag are set exactly when an error id is expected.
    EXPECT_EQ(LastEvaluationFailed(), c.error != 0);
    EXPECT_EQ(runtime::QuitFlag(), c.error != 0);
    // TakeError yields the first reported id, or 0 when none was expected.
    EXPECT_EQ(TakeError(), c.error);
  }
}

// The compiled form is keyed by where the bytes are, but never trusted when they changed.
TEST_F(EvaluatorTest, CachedCompiledFormFollowsChangedBytes) {
  Tokens first = Tokens().Var(kInt).Int(1).Op('+');
  std::string bytes = first.str();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // kInt holds 5, so 5 + 1 = 6, and a compiled form can now be cached for this address.
  EXPECT_EQ(EvalIntegerIntArith(data, uint32_t(bytes.size())), 6);
  const std::string second = Tokens().Var(kInt).Int(1).Op('-').str();
  ASSERT_EQ(second.size(), bytes.size());
  // A same-size replacement leaves the bytes at the same address, so only their content shows the
  // change; 5 - 1 must give 4, not a stale 6.
  bytes.replace(0, bytes.size(), second);
  EXPECT_EQ(EvalIntegerIntArith(data, uint32_t(bytes.size())), 4);
  // A variable re-declared as a string makes the cached form give way to the tokens: "-" works
  // on the numeric part (0) and leaves the left operand a string.
  ASSERT_TRUE(DeclareVariable(kInt, VarType::kString, nullptr, 0, TextInit("s")));
  // The numeric part of the string is 0, so 0 - 1 = -1.
  EXPECT_EQ(EvalIntegerIntArith(data, uint32_t(bytes.size())), -1);
  char out[8] = "";
  EvalTextIntArith(data, uint32_t(bytes.size()), out, sizeof out);
  // The left operand stays the string "s", so the text entry gives "s".
  EXPECT_STREQ(out, "s");
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(EvaluatorTest, HexTextThatFailsHasNoMessage) {
  // Cases: no digits after "0x", a non-hex byte right after it, and 17 hex digits, more than 64
  // bits hold.
  for (const char* text : {"0x", "0xg", "0x12345678901234567"}) {
    const Tokens t = Tokens().Text(text).Op('i');
    EvalIntegerIntArith(t.data(), t.size());
    EXPECT_TRUE(LastEvaluationFailed()) << text;
    // These failures stop the evaluation but record no error id.
    EXPECT_EQ(TakeError(), 0) << text;
  }
  const Tokens sixteen = Tokens().Text("0xFFFFFFFFFFFFFFFF").Op('i');
  // Sixteen F digits fill all 64 bits and read as -1.
  EXPECT_EQ(EvalIntegerIntArith(sixteen.data(), sixteen.size()), -1);
}

}  // namespace
}  // namespace corvane::vm::testing
