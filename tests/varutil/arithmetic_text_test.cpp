// The arithmetic text of MATH CALC: grammar, stopping rules, division by 0 and 64-bit wrapping.
#include "script/vm/arithmetic_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace corvane::vm {
namespace {

// The evaluator reads as much of the text as the grammar allows and returns the value built so
// far. So "1+2)*5" stops at the stray ")" and gives 3, and "(1+2" closes itself and gives 3.
TEST(ArithmeticText, ReadsTheTextUpToTheFirstTokenThatDoesNotFit) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // Values wrap modulo 2^64. 18446744073709551617 is 2^64 + 1 and reads as 1. INT64_MIN / -1 gives
  // INT64_MIN, and its remainder is 0.
  const Case cases[] = {
      {"(1+2)*3", 9},
      {"1+2*3", 7},
      {"10/0", 10},
      {"10%0", 10},
      {"7/2", 3},
      {"-7/2", -3},
      {"-7%3", -1},
      {"-5+2", -3},
      {"+4", 4},
      {"7 apples", 7},
      {"2*-3", -3},  // the factor after "*" is 0, then 3 is subtracted
      {"3 4", 3},
      {"1+2)*5", 3},
      {"2*)3", 0},
      {"(1+2", 3},
      {"2*(3+4", 14},
      {"((((5))))", 5},
      {"()", 0},
      {"", 0},
      {"-", 0},
      {" \t12 +\t3 ", 15},
      {"12+3\n+100", 15},
      {"12\r\n", 12},
      {"9223372036854775807+1", INT64_MIN},
      {"18446744073709551617", 1},
      {"(0-9223372036854775807-1)/(0-1)", INT64_MIN},
      {"(0-9223372036854775807-1)%(0-1)", 0},
      {"\x82\x50+1", 0},  // a full-width digit is no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvaluateArithmeticText(c.text), c.value);
  }
}

TEST(ArithmeticText, DeepParenthesesDoNotExhaustTheStack) {
  // 200000 nested pairs around 6*7 give 42, plus 1 is 43. A text of open parentheses alone gives
  // 0.
  const std::string deep = std::string(200000, '(') + "6*7" + std::string(200000, ')') + "+1";
  EXPECT_EQ(EvaluateArithmeticText(deep), 43);
  EXPECT_EQ(EvaluateArithmeticText(std::string(200000, '(')), 0);
}

TEST(ArithmeticText, AcceptsAnyBytes) {
  // The explicit length 4 keeps the NUL byte in the string. The NUL ends the expression like any
  // other unfit token, so "+1" is never added.
  const std::string text("5\0+1", 4);
  EXPECT_EQ(EvaluateArithmeticText(text), 5);
}

}  // namespace
}  // namespace corvane::vm
