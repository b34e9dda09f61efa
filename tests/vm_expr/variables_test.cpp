/*
 * Tests the variable store's functions directly, without going through a handler. It covers
 * declaration limits and redeclaration, row-major element indexing, typed setters and getters with
 * their conversions and range checks, the walk over declared user variables, the LET operators on
 * integers and reals, and writes to system variables, including writes through the indirect
 * variables. The fixture declares the shared variables (kInt, kIntGrid as 10 x 20, kText and
 * others) before each test.
 */
#include <string>
#include <vector>

#include "script/vm/variable_commands.h"
#include "vm_expr/vm_expr_fixture.h"

namespace corvane::vm::testing {
namespace {

using VariableStoreTest = VmExprTest;

// Each case first redeclares kInt as a scalar holding 7, so a failed declaration can be seen to
// leave that scalar untouched. Limit arithmetic: 4000 * 1000 is exactly the 4,000,000 allowed,
// 2001 * 2000 = 4,002,000 exceeds it, and 65536^5 = 2^80 would not fit in 64 bits but is still
// reported as over the limit. A zero or negative dimension gives the separate error.
TEST_F(VariableStoreTest, DeclarationLimits) {
  runtime::SetErrorTexts({{101100, "more than %d elements"}});
  struct Case {
    const char* name;
    std::vector<int32_t> dims;
    int32_t error;
    int64_t count;
  };
  const std::vector<Case> cases = {
      {"scalar", {}, 0, 1},
      {"10 x 20", {10, 20}, 0, 200},
      {"eight dimensions", {2, 2, 2, 2, 2, 2, 2, 2}, 0, 256},
      {"exactly 4,000,000", {4000, 1000}, 0, 4000000},
      {"4,000,001", {4000001}, 101100, 0},
      {"product above the limit", {2001, 2000}, 101100, 0},
      {"product that would overflow 64 bits", {65536, 65536, 65536, 65536, 65536}, 101100, 0},
      {"a zero dimension", {10, 0}, 101110, 0},
      {"a negative dimension", {-5}, 101110, 0},
      {"two negative dimensions", {-2, -3}, 101110, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DeclareVariable(kInt, VarType::kInteger, nullptr, 0, IntInit(7)));
    const bool ok =
        DeclareVariable(kInt, VarType::kInteger, c.dims.data(), int(c.dims.size()), IntInit(3));
    EXPECT_EQ(ok, c.error == 0);
    if (c.error == 101100) {
      // The error text is formatted with the limit itself.
      EXPECT_EQ(runtime::FirstError().text, "more than 4000000 elements");
    }
    EXPECT_EQ(TakeError(), c.error);
    const VariableRecord& record = *FindVariable(kInt);
    if (ok) {
      EXPECT_EQ(record.element_count, c.count);
      EXPECT_EQ(record.dim_count, c.dims.size());
      // The new initial value fills through to the last element.
      EXPECT_EQ(GetIntegerElement(kInt, c.count - 1), 3);
    } else {
      // The failed declaration leaves the old variable whole.
      EXPECT_EQ(record.element_count, 1);
      EXPECT_EQ(record.dim_count, 0);
      EXPECT_EQ(GetIntegerElement(kInt, 0), 7);
    }
  }
  // Not a declaration error: numbers outside the table and more than 8 dimensions.
  const int32_t nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Nine dimensions and variable numbers outside the table make the call return false without
  // recording any error.
  EXPECT_FALSE(DeclareVariable(kInt, VarType::kInteger, nine, 9, IntInit(0)));
  EXPECT_FALSE(DeclareVariable(2000, VarType::kInteger, nullptr, 0, IntInit(0)));
  EXPECT_FALSE(DeclareVariable(-1, VarType::kInteger, nullptr, 0, IntInit(0)));
  EXPECT_EQ(TakeError(), 0);
  runtime::SetErrorTexts({});
}

TEST_F(VariableStoreTest, RedeclarationResetsTheVariable) {
  // A string array re-declared with "" is emptied, with its new shape.
  const int32_t two[] = {2};
  ASSERT_TRUE(DeclareVariable(kTextList, VarType::kString, two, 1, TextInit("")));
  EXPECT_EQ(FindVariable(kTextList)->element_count, 2);
  EXPECT_EQ(*GetStringElement(kTextList, 0), "");
  // Element 2 of a two-element list does not exist, so the getter returns null.
  EXPECT_EQ(GetStringElement(kTextList, 2), nullptr);
  // A new type replaces the old storage.
  ASSERT_TRUE(DeclareVariable(kIntGrid, VarType::kReal, two, 1, RealInit(1.5)));
  EXPECT_DOUBLE_EQ(GetRealElement(kIntGrid, 1), 1.5);
  // The earlier second dimension (20) is cleared when the variable is redeclared with one
  // dimension.
  EXPECT_EQ(FindVariable(kIntGrid)->dims[1], 0u);
  // The class byte is kept with the declaration.
  ASSERT_TRUE(DeclareVariable(kInt, VarType::kInteger, nullptr, 0, IntInit(1), 3));
  EXPECT_EQ(FindVariable(kInt)->var_class, 3);
}

// Index = i0 * 20 + i1 on the 10 x 20 grid: {9, 19} gives 199 and {1, 0} gives 20. An index at or
// past its dimension, or fewer indices than the variable has dimensions, gives -1.
TEST_F(VariableStoreTest, ElementIndexIsRowMajor) {
  const VariableRecord& grid = *FindVariable(kIntGrid);
  const int64_t last[] = {9, 19}, first_of_row[] = {1, 0}, outside[] = {10, 0}, wide[] = {0, 20};
  EXPECT_EQ(LinearElementIndex(grid, last, 2), 199);
  EXPECT_EQ(LinearElementIndex(grid, first_of_row, 2), 20);
  EXPECT_EQ(LinearElementIndex(grid, outside, 2), -1);
  EXPECT_EQ(LinearElementIndex(grid, wide, 2), -1);
  EXPECT_EQ(LinearElementIndex(grid, last, 1), -1);
  const int64_t negative[] = {-1, 0};  // low 32 bits unsigned: far out of range
  EXPECT_EQ(LinearElementIndex(grid, negative, 2), -1);
}

TEST_F(VariableStoreTest, SettersAndGetters) {
  struct Case {
    const char* name;
    int32_t number;
    int64_t element;
    char kind;  // 'i' integer, 'r' real, 't' text
    int64_t integer;
    double real;
    const char* text;
    bool stored;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"integer into integer", kInt, 0, 'i', -9, 0, "", true, 0},
      {"integer into real converts", kReal, 0, 'i', 3, 0, "", true, 0},
      {"real into integer truncates", kInt, 0, 'r', 0, -2.9, "", true, 0},
      {"real into real", kRealList, 3, 'r', 0, 1.25, "", true, 0},
      {"text into string", kTextList, 2, 't', 0, 0, "new text", true, 0},
      {"integer into string", kText, 0, 'i', 1, 0, "", false, 101140},
      {"real into string", kText, 0, 'r', 0, 1, "", false, 101140},
      {"text into integer", kInt, 0, 't', 0, 0, "1", false, 101140},
      {"element past the end", kIntGrid, 200, 'i', 1, 0, "", false, 0},
      {"negative element", kRealList, -1, 'r', 0, 1, "", false, 0},
      {"text past the end", kTextList, 3, 't', 0, 0, "x", false, 0},
      {"undeclared variable", kUndeclared, 0, 'i', 1, 0, "", false, 0},
      {"outside the table", 5000, 0, 'i', 1, 0, "", false, 0},
  };
  // Type mismatches between text and numbers record the error as well as returning false.
  // Out-of-range elements, undeclared variables and numbers outside the table only return false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeclareVariables();
    bool stored = c.kind == 'i'   ? SetElementFromInteger(c.number, c.element, c.integer)
                  : c.kind == 'r' ? SetElementFromReal(c.number, c.element, c.real)
                                  : SetElementFromText(c.number, c.element, c.text);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(TakeError(), c.error);
  }
  DeclareVariables();
  SetElementFromReal(kInt, 0, -2.9);
  // The conversion truncates toward zero, so -2.9 becomes -2, not -3.
  EXPECT_EQ(GetIntegerElement(kInt, 0), -2);
  SetElementFromInteger(kReal, 0, 3);
  EXPECT_DOUBLE_EQ(GetRealElement(kReal, 0), 3.0);
  // Getters convert between the numeric types and read 0 outside.
  EXPECT_DOUBLE_EQ(GetRealElement(kIntGrid, 22), 7.0);
  EXPECT_EQ(GetIntegerElement(kIntGrid, 200), 0);
  EXPECT_EQ(GetIntegerElement(kText, 0), 0);
  // A string buffer grows to any text and back.
  const std::string big(10000, 'b');
  ASSERT_TRUE(SetElementFromText(kText, 0, big));
  EXPECT_EQ(*GetStringElement(kText, 0), big);
  ASSERT_TRUE(SetElementFromText(kText, 0, "s"));
  EXPECT_EQ(*GetStringElement(kText, 0), "s");
  // A system variable's text is computed and kept in its element.
  EXPECT_EQ(*GetStringElement(kSysText, 65), "A");
  // The computed text is cached in the system variable's own texts slot.
  EXPECT_EQ(FindVariable(kSysText)->texts[65], "A");
  EXPECT_EQ(GetIntegerElement(kSysInt, 4), 104);
}

TEST_F(VariableStoreTest, WalkVisitsDeclaredUserVariablesInOrder) {
  std::vector<int32_t> seen;
  // Only declared user variables are visited, in the order of the expected list. System variables
  // and kUndeclared do not appear.
  ForEachUserVariable([&](int32_t n, const VariableRecord& record) {
    seen.push_back(n);
    EXPECT_NE(record.type, VarType::kUndeclared);
  });
  EXPECT_EQ(seen,
            (std::vector<int32_t>{kInt, kIntGrid, kReal, kText, kTextList, kRealList, kIntList}));
}

TEST_F(VariableStoreTest, LetOperators) {
  struct Case {
    int32_t op;
    int64_t integer_value;
    int64_t integer_result;  // from 7
    double real_value;
    double real_result;  // from 7.9
  };
  // Examples: op 3 gives 7 * -2 = -14, and op 4 gives 7.9 / 2 = 3.95. For op 2 the real case gives
  // 7.9 - 0.9 = 7.0.
  const std::vector<Case> cases = {
      {0, 3, 3, 2.5, 2.5}, {1, 3, 10, 0.1, 8.0}, {2, 10, -3, 0.9, 7.0}, {3, -2, -14, 2, 15.8},
      {4, 2, 3, 2, 3.95},  {4, 0, 7, 0, 7.9},  // "/=" by 0 leaves the element
      {5, 2, 1, 2, 1.0},                       // "%=" on 7.9 works on 7
      {5, 0, 7, 0.5, 7.9},                     // "%=" by a value that truncates to 0 leaves it
      {5, -2, 1, -2, 1.0},                     // the remainder has the sign of the dividend
      {6, 6, 6, 6, 6.0},                       // 7 & 6
      {7, 8, 15, 8, 15.0},                     // 7 | 8
      {8, 5, 2, 5, 2.0},                       // 7 ^ 5
      {9, 5, 7, 5, 7.9},                       // unknown operator: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SetElementFromInteger(kInt, 0, 7);
    ApplyIntegerOperator(kInt, 0, c.op, c.integer_value);
    EXPECT_EQ(GetIntegerElement(kInt, 0), c.integer_result);
    SetElementFromReal(kReal, 0, 7.9);
    ApplyRealOperator(kReal, 0, c.op, c.real_value);
    EXPECT_DOUBLE_EQ(GetRealElement(kReal, 0), c.real_result);
  }
  // Wrap-around, the one quotient that overflows, and out-of-range elements.
  SetElementFromInteger(kInt, 0, INT64_MAX);
  // INT64_MAX + 1 wraps to INT64_MIN instead of failing.
  ApplyIntegerOperator(kInt, 0, 1, 1);
  EXPECT_EQ(GetIntegerElement(kInt, 0), INT64_MIN);
  // INT64_MIN / -1 is the one quotient that overflows, and the element keeps INT64_MIN.
  ApplyIntegerOperator(kInt, 0, 4, -1);
  EXPECT_EQ(GetIntegerElement(kInt, 0), INT64_MIN);
  // kInt element 1 and kRealList element 4 lie outside their variables, so these writes do nothing
  // and record no error.
  ApplyIntegerOperator(kInt, 1, 0, 5);
  ApplyRealOperator(kRealList, 4, 0, 5);
  EXPECT_EQ(GetIntegerElement(kInt, 0), INT64_MIN);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(VariableStoreTest, SystemVariableWrites) {
  struct Case {
    const char* name;
    int32_t number;
    int64_t element;
    SystemValue value;
    int32_t op;
    int32_t error;
  };
  auto value = [](int64_t i, double r, std::string_view t) {
    SystemValue v;
    v.integer = i;
    v.real = r;
    v.text = t;
    return v;
  };
  // A real system variable without a write rule succeeds silently, unlike the integer and text
  // ones. Indirect writes check the element type of the referenced variable and refuse to reach a
  // system variable.
  const std::vector<Case> cases = {
      {"integer without a write rule", kSysInt, 0, value(1, 0, ""), 0, 101150},
      {"string without a write rule", kSysText, 0, value(0, 0, "x"), 0, 101150},
      {"real without a write rule", kSysReal, 0, value(0, 1, ""), 0, 0},
      {"indirect integer applies the operator", kIndirectInteger, MakeReference(kIntGrid, 22),
       value(3, 0, ""), 1, 0},
      {"indirect real", kIndirectReal, MakeReference(kRealList, 1), value(0, 9.5, ""), 1, 0},
      {"indirect text", kIndirectText, MakeReference(kTextList, 2), value(0, 0, "zz"), 0, 0},
      {"indirect integer into a real", kIndirectInteger, MakeReference(kReal, 0), value(1, 0, ""),
       0, 108230},
      {"indirect text into an integer", kIndirectText, MakeReference(kInt, 0), value(0, 0, "1"), 0,
       108230},
      {"indirect through a system variable", kIndirectInteger, MakeReference(kSysInt, 0),
       value(1, 0, ""), 0, 108230},
      {"indirect element outside", kIndirectInteger, MakeReference(kIntGrid, 200), value(1, 0, ""),
       0, 0},
  };
  // Variables are not redeclared between cases, so the checks after the loop see every successful
  // write, such as grid element 22 going from 7 to 7 + 3 = 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteSystemVariable(c.number, c.element, c.value, c.op), c.error == 0);
    EXPECT_EQ(TakeError(), c.error);
  }
  EXPECT_EQ(GetIntegerElement(kIntGrid, 22), 10);
  EXPECT_DOUBLE_EQ(GetRealElement(kRealList, 1), 9.5);
  EXPECT_EQ(*GetStringElement(kTextList, 2), "zz");
}

}  // namespace
}  // namespace corvane::vm::testing
