// Scripts whose LET, IF and ELSEIF instructions take the compiled expressions' quick paths (with
// system variables and text programs among them), and the cases where those paths must give way
// to the general ones: every script runs once with compiled forms
// and once with the token loop alone, and both runs must leave the same variables and error; the
// expected values pin what both compute.
#include "e2e_support.h"
#include "script/vm/expr_cache.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

struct FormCase {
  const char* what;
  const char* globals;
  const char* body;  // follows "*SYSTEM_START"
  json expected;     // some of the variables by number (from 1000 in declaration order)
  int error_id;      // 0: the run ends normally
};

GameRun RunWithCompiledForms(const FormCase& c, bool compiled) {
  vm::expr::EnableCompiledForms(compiled);
  GameRun run = RunGame(std::string(c.globals) + "*SYSTEM_START\n" + c.body + "EXIT\n");
  vm::expr::EnableCompiledForms(true);
  return run;
}

TEST(CompiledFormScripts, AgreeWithTheTokenLoop) {
  const FormCase cases[] = {
      {"integer targets from real operands truncate",
       "global int i\nglobal real r = 2.7\nglobal int k\n",
       "i = r\nk = 10\nk += r * 2\n",  // r * 2 in real arithmetic: 5.4
       {{"1000", 2}, {"1002", 15}},
       0},
      {"every LET operator on an integer, division and remainder by zero keep it",
       "global int a = 100\nglobal int b = 7\nglobal int c = -9\nglobal int d = 5\n",
       "a -= b\na *= 3\na /= b\nb %= 4\nc &= 12\nc |= 1\nc ^= 3\nd /= 0\nd %= 0\n",
       {{"1000", 39}, {"1001", 3}, {"1002", 6}, {"1003", 5}},
       0},
      {"element targets with literal, variable and truncated real indices",
       "global int a[4]\nglobal int j = 2\nglobal real x = 1.9\n",
       "a[0] = 5\na[j] = a[0] + 1\na[x] += 7\na[j + 1] = a[j] * a[1]\n",
       {{"1000", {5, 7, 6, 42}}},
       0},
      {"a counter re-declared as a real mid-loop leaves the quick path",
       "global int x\n",
       "LOOP 4\n  x += 1\n  IF x == 2\n    DIMREAL x 10.5\n  IFEND\nLOOPEND\n",
       {{"1000", 12.5}},
       0},
      {"real and text targets take the general path",
       "global real r = 1.5\nglobal str s = \"a\"\nglobal int n = 3\n",
       "r += n\nr *= 2\ns += \"b\"\ns += str(n)\n",
       {{"1000", 9.0}, {"1001", "ab3"}},
       0},
      {"conditions over reals, texts and long expressions",
       "global real r = 1.5\nglobal str s = \"x\"\nglobal int hits\nglobal int i\n",
       "IF r\n  hits += 1\nIFEND\nIF s == \"x\"\n  hits += 10\nIFEND\n"
       "WHILE (i * 3 + 1) % 7 != 0 && i < 20\n  i += 1\nWEND\n",
       {{"1002", 11}, {"1003", 2}},
       0},
      {"an index past the end is an error, not a silent store",
       "global int a[3]\nglobal int k = 3\n", "a[k] = 1\n", json::object(), 107010},
      {"loop pass counters and call parameters in expressions",
       "global int x\nglobal int y\nglobal int a[5]\n",
       "LOOP 6\n  x = x + sys_loop_pass * 3 % 7\n  a[sys_loop_pass % 5] += sys_loop_pass\nLOOPEND\n"
       "LOOP 3\n  GOSUB *mul sys_loop_pass, 4\n  y = y * 10 + result_int[1] + param_int[1]\n"
       "LOOPEND\nEXIT\n*mul\nRETURN param_int[1] * param_int[2] - param_int[3]\n",
       // 3+6+2+5+1+4; a[1] = 1 + 6, a[0] = 5; results 4, 8, 12 at call depth 0
       {{"1000", 21}, {"1001", 4 * 100 + 8 * 10 + 12}, {"1002", {5, 7, 2, 3, 4}}},
       0},
      {"an ELSEIF chain over the pass counter",
       "global int x\n",
       "LOOP 8\n  IF sys_loop_pass % 4 == 0\n    x += 1000\n  ELSEIF sys_loop_pass % 4 == 1\n"
       "    x += 100\n  ELSEIF sys_loop_pass % 4 == 2\n    x += 10\n  ELSE\n    x += 1\n  IFEND\n"
       "LOOPEND\n",
       {{"1000", 2222}},
       0},
      {"texts from literals, escapes, numbers and variables; comparisons of texts",
       "global str t\nglobal str u = \"ab\"\nglobal int n = -42\nglobal int hits\n"
       "global str v[2]\n",
       "t = \"<\" + str(n * 2 + 1) + \"\\t\" + u + str(sys_loop_pass)\n"
       "IF t == \"<-83\\tab0\"\n  hits += 1\nIFEND\nIF u != \"ab\"\n  hits += 10\nIFEND\n"
       "v[1] = u + u\nIF v[1] == \"abab\"\n  hits += 100\nIFEND\n",
       {{"1000", "<-83\tab0"}, {"1003", 101}, {"1004", {"", "abab"}}},
       0},
      {"a condition over an index past the end is an error",
       "global int a[3]\nglobal int k = 5\nglobal int hit\n", "IF a[k] == 0\n  hit = 1\nIFEND\n",
       json::object(), 107010},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    const GameRun compiled = RunWithCompiledForms(c, true);
    const GameRun tokens = RunWithCompiledForms(c, false);
    ASSERT_TRUE(compiled.assembled) << compiled.assembler_error;
    EXPECT_EQ(compiled.ErrorId(), c.error_id) << compiled.ErrorText();
    EXPECT_EQ(compiled.dump, tokens.dump);
    for (const auto& [number, value] : c.expected.items()) {
      EXPECT_EQ(compiled.Var(number), value) << "variable " << number;
    }
  }
}

}  // namespace
}  // namespace corvane::e2e
