// Infix expressions compiled to postfix tokens: exact bytes for the encoding edge cases, and
// values computed by the runtime's evaluator for the operators.
#include "asm/expression.h"

#include <gtest/gtest.h>

#include <cstring>

#include "asm/listing.h"
#include "runtime/diag.h"
#include "script/vm/evaluator.h"

namespace corvane::assembler {
namespace {

// Stands in for the assembler's symbol table. It holds four user variables looked up by exact name
// and one system variable looked up only by number. Any other name or number gives null, which is
// how the "unknown variable y" and "unknown system variable @999" cases arise.
class FakeSymbols : public SymbolLookup {
 public:
  const VariableInfo* FindVariable(std::string_view name) const override {
    for (const auto& v : vars_) {
      if (v.name == name) return &v;
    }
    return nullptr;
  }
  // Only 53 is known, so "@53[2]" compiles against param_'s single dimension of 17 while "@999"
  // fails.
  const VariableInfo* FindSystemVariable(int number) const override {
    return number == 53 ? &param_ : nullptr;
  }

 private:
  // g has two dimensions {3, 4}. "g[1]" is therefore refused for its dimension count, while "g[]"
  // and "g[1, x]" compile.
  std::vector<VariableInfo> vars_ = {
      {"x", 1000, ValueType::kInteger, {}},
      {"r", 1001, ValueType::kReal, {}},
      {"g", 0x1234, ValueType::kInteger, {3, 4}},
      {"s", 1003, ValueType::kString, {}},
  };
  VariableInfo param_{"", 53, ValueType::kInteger, {17}};
};

// The result of one compilation. On any failure error is set and bytes is left empty. real records
// whether the expression needs real arithmetic, and it also picks the evaluator that EvalInteger
// and EvalText call.
struct Compiled {
  std::vector<uint8_t> bytes;
  bool real = false;
  ValueType type = ValueType::kInteger;
  std::string error;
};

// Runs the stages in order: tokenize, parse from position 0, then emit. It stops at the first
// stage that fails and leaves that stage's message in error.
Compiled Compile(const std::string& source) {
  Compiled c;
  std::vector<Token> tokens;
  if (!TokenizeLine(source, &tokens, &c.error)) return c;
  size_t pos = 0;
  FakeSymbols symbols;
  auto e = ParseExpression(tokens, &pos, symbols, &c.error);
  if (!e) return c;
  // ParseExpression moves pos past what it consumed, so any token left before kEnd means the
  // source held more than one expression. An input such as "1 2" is reported as trailing instead
  // of being compiled as "1".
  if (tokens[pos].kind != TokenKind::kEnd) {
    c.error = "trailing " + tokens[pos].text;
    return c;
  }
  // Real arithmetic is decided over the whole tree before emitting, because EmitExpression takes
  // that choice as an argument for every node.
  c.real = NeedsRealArithmetic(*e);
  c.type = e->type;
  // Clearing on an emit failure keeps a partial token stream from being compared against the
  // expected bytes.
  if (!EmitExpression(*e, c.real, &c.bytes, &c.error)) c.bytes.clear();
  return c;
}

// Lets expected bytes mix character and numeric values in one list; each int keeps only its low 8
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

// The number literals sit at the edges of the signed 8, 16, 32 and 64-bit ranges, so each one
// checks where the encoding must move to a wider token. The variable cases write the same x bare,
// with a backquote and with a hash.
TEST(ExpressionTokens, EncodeLiteralsVariablesAndOperators) {
  struct Case {
    const char* source;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"1", Bytes({'B', 1, 0, 1})},
      {"-128", Bytes({'B', 1, 0, 0x80})},
      {"-129", Bytes({'W', 2, 0, 0x7F, 0xFF})},
      {"32768", Bytes({'I', 4, 0, 0x00, 0x80, 0, 0})},
      {"0x80000000", Bytes({'L', 8, 0, 0, 0, 0, 0x80, 0, 0, 0, 0})},
      {"-9223372036854775808", Bytes({'L', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
      {"x", Bytes({'H', 3, 0, 0, 0xE8, 0x03})},
      {"`x", Bytes({'H', 3, 0, '`', 0xE8, 0x03})},
      {"#x", Bytes({'H', 3, 0, '#', 0xE8, 0x03})},
      {"g[]", Bytes({'v', 3, 0, 0, 0x34, 0x12})},
      {"g[1, x]", Bytes({'V', 3, 0,   0, 0x34, 0x12, 'B',  1,    0,   1, ',',
                         0,   0, 'H', 3, 0,    0,    0xE8, 0x03, ')', 0, 0})},
      {"@53[2]", Bytes({'V', 3, 0, 0, 53, 0, 'B', 1, 0, 2, ')', 0, 0})},
      {"x + 2 * 3",
       Bytes({'H', 3, 0, 0, 0xE8, 3, 'B', 1, 0, 2, 'B', 1, 0, 3, '*', 0, 0, '+', 0, 0})},
      {"-x", Bytes({'H', 3, 0, 0, 0xE8, 3, 'R', 0, 0})},
      {"!x", Bytes({'H', 3, 0, 0, 0xE8, 3, 'B', 1, 0, 0, '=', 0, 0})},
      {"1 <= 2 && 3 != 4 || 5 >= 6",
       Bytes({'B', 1, 0,   1, 'B', 1,   0, 2, 'S', 0,   0, 'B', 1, 0,   3, 'B', 1,   0, 4, '!',
              0,   0, '&', 0, 0,   'B', 1, 0, 5,   'B', 1, 0,   6, 'Z', 0, 0,   '|', 0, 0})},
      {"1 & 2 | 3 ^ 4", Bytes({'B', 1, 0,   1, 'B', 1, 0,   2, 'A', 0,   0, 'B', 1,
                               0,   3, 'B', 1, 0,   4, '^', 0, 0,   'O', 0, 0})},
      {"str(x)", Bytes({'H', 3, 0, 0, 0xE8, 3, 's', 0, 0})},
      {"val(s)", Bytes({'H', 3, 0, 0, 0xEB, 3, 'i', 0, 0})},
      {"*START", Bytes({'M', 7, 0, '"', 'S', 'T', 'A', 'R', 'T', '"'})},
      // A backslash is doubled for the VM's escapes; a text with '"' gets another quote byte.
      {"\"a\\\\b\"", Bytes({'M', 6, 0, '"', 'a', '\\', '\\', 'b', '"'})},
      {"\"say \\\"hi\\\"\"",
       Bytes({'M', 10, 0, '\'', 's', 'a', 'y', ' ', '"', 'h', 'i', '"', '\''})},
      {R"("\"'`|~^$@!?%&")",
       Bytes({'M', 14, 0, 1, '"', '\'', '`', '|', '~', '^', '$', '@', '!', '?', '%', '&', 1})},
      // The trail byte 0x5C of a two-byte character is not a backslash.
      {"\"表\"", Bytes({'M', 4, 0, '"', 0x95, 0x5C, '"'})},
  };
  // Both fields are checked, since a failed compile leaves bytes empty and would otherwise show up
  // only as a byte mismatch.
  for (const auto& c : cases) {
    Compiled got = Compile(c.source);
    EXPECT_EQ(got.error, "") << c.source;
    EXPECT_EQ(got.bytes, c.bytes) << c.source;
  }
}

// DescribeTokens prints the postfix stream back as text, with each operator after its operands.
// The one expression mixes an index list, a negative literal, a real variable and nested function
// calls.
TEST(ExpressionTokens, ListingShowsTheTokensReadably) {
  Compiled c = Compile("g[1, x] + -2 * r - val(str(`x))");
  ASSERT_EQ(c.error, "") << c.error;
  EXPECT_EQ(DescribeTokens(c.bytes.data(), c.bytes.size()),
            "V4660[ 1 , H1000 ] -2 H1001 * + H`1000 s i -");
  // A token cut short must print as "<bad token>" instead of being read past the four bytes given.
  const uint8_t cut[] = {'W', 2, 0, 1};
  EXPECT_EQ(DescribeTokens(cut, sizeof cut), "<bad token>");
}

// Any real operand switches the whole expression to real arithmetic. Index expressions inside
// brackets do not count, and a backquote reference counts as an integer even on the real variable
// r.
TEST(ExpressionTokens, RealValuesSelectRealArithmeticExceptInsideIndexLists) {
  EXPECT_FALSE(Compile("x + 1").real);
  EXPECT_TRUE(Compile("x + 1.5").real);
  EXPECT_TRUE(Compile("r * 2").real);
  EXPECT_FALSE(Compile("g[1.5, 0]").real);
  EXPECT_FALSE(Compile("`r").real);  // a reference is an integer
  EXPECT_EQ(Compile("1.5").bytes.size(), 11u);
}

// Each input tokenizes, but is wrong in type, dimension count or range. The assembler must refuse
// it, since the evaluator would still compute some value from the bytes. In "(x % 2) + 1.5", the
// real operand makes the whole expression real, which the integer-only % cannot be computed in.
TEST(ExpressionTokens, RejectsMistakesTheVmWouldRunSilently) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"r % 2", "takes integers"},
      {"(x % 2) + 1.5", "computed with reals"},
      {"1 + \"a\"", "cannot add a text and a number"},
      {"s == 1", "cannot compare a text with a number"},
      {"s < s", "takes numbers"},
      {"g[1]", "2 dimension(s)"},
      {"y", "unknown variable y"},
      {"@999", "unknown system variable @999"},
      {"9223372036854775808", "does not fit"},
      {"(1 + 2", "')' expected"},
      {"str(s)", "str() takes a number"},
  };
  for (const auto& c : cases) {
    Compiled got = Compile(c.source);
    EXPECT_NE(got.error.find(c.error), std::string::npos) << c.source << " -> " << got.error;
  }
}

// Dispatches on the real flag from Compile to the integer-arithmetic or real-arithmetic evaluator
// of the runtime, passing the emitted byte count as the length.
int64_t EvalInteger(const std::string& source) {
  Compiled c = Compile(source);
  EXPECT_EQ(c.error, "") << source;
  return c.real ? vm::EvalIntegerRealArith(c.bytes.data(), uint32_t(c.bytes.size()))
                : vm::EvalIntegerIntArith(c.bytes.data(), uint32_t(c.bytes.size()));
}

// The evaluator writes into a 4096-byte buffer and returns the count it wrote. The string is built
// from that count, so the bytes are kept exactly and the result does not depend on a terminator.
std::string EvalText(const std::string& source) {
  Compiled c = Compile(source);
  EXPECT_EQ(c.error, "") << source;
  char out[4096];
  uint32_t n = c.real ? vm::EvalTextRealArith(c.bytes.data(), uint32_t(c.bytes.size()), out, 4096)
                      : vm::EvalTextIntArith(c.bytes.data(), uint32_t(c.bytes.size()), out, 4096);
  return std::string(out, n);
}

// Division truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1. Division or remainder by zero
// gives 0. INT64_MIN - 1 wraps to INT64_MAX. "7.9 / 2" is computed in reals as 3.95 and truncated
// to 3.
TEST(ExpressionValues, OperatorsComputeAsWritten) {
  struct Case {
    const char* source;
    int64_t value;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"10 / 0", 0},
      {"7 % 0", 0},
      {"6 & 3", 2},
      {"6 | 3", 7},
      {"6 ^ 3", 5},
      {"~0", -1},
      {"!5", 0},
      {"!0", 1},
      {"3 >= 3", 1},
      {"2 < 1 || 1", 1},
      {"1 && 0", 0},
      {"-(2 - 5)", 3},
      {"val(\"0x1F\")", 31},
      {"7.9 / 2", 3},
      {"\"ab\" == \"ab\"", 1},
      {"-9223372036854775808 - 1", 9223372036854775807},
  };
  for (const auto& c : cases) EXPECT_EQ(EvalInteger(c.source), c.value) << c.source;
}

// Backslash escapes are undone at run time, the Japanese text comes back equal to Sjis of the same
// text, and the punctuation text whose token bytes were checked above evaluates back to itself
// without its escapes.
TEST(ExpressionValues, TextsKeepTheirBytes) {
  EXPECT_EQ(EvalText("\"ab\" + \"c\""), "abc");
  EXPECT_EQ(EvalText("str(1 + 2)"), "3");
  EXPECT_EQ(EvalText("str(1.5)"), "1.500000");
  EXPECT_EQ(EvalText("\"back\\\\slash\""), "back\\slash");
  EXPECT_EQ(EvalText("\"q\\\"uote\""), "q\"uote");
  EXPECT_EQ(EvalText("\"line\\nfeed\""), "line\nfeed");
  EXPECT_EQ(EvalText("\"表示\""), Sjis("表示"));
  EXPECT_EQ(EvalText(R"("\"'`|~^$@!?%&")"), R"("'`|~^$@!?%&)");
}

}  // namespace
}  // namespace corvane::assembler
