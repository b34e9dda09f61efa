// Scripts whose instructions take the fast executor and the compiled expressions' quick paths
// (with system variables and text programs among them), and the cases where those paths must
// give way to the general ones: every script runs with the fast executor, with the handlers
// alone (compiled forms, executor off) and with the token loop alone, and all three runs must
// leave the same variables and error (its text names the line); the expected values pin what
// they compute.
#include "execution_modes.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

TEST(CompiledFormScripts, AgreeWithTheTokenLoop) {
  const ModeCase cases[] = {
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
  ExpectModesAgree(cases, "EXIT\n");
}

// GOSUB and RETURN with integer values only take a quick path; every other form, and every
// failure, goes through the generic handlers with the same outcome.
TEST(CompiledFormScripts, CallsAgreeWithTheGenericHandlers) {
  const ModeCase cases[] = {
      {"recursion with integer parameters and results",
       "global int r\n",
       "GOSUB *fact 10\nr = result_int[1]\nEXIT\n"
       "*fact\nIF param_int[1] <= 1\n  RETURN 1\nIFEND\n"
       "GOSUB *fact param_int[1] - 1\nRETURN result_int[1] * param_int[1]\n",
       {{"1000", 3628800}},
       0},
      {"named parameters out of order, and other kinds beside the integers",
       "global int a\nglobal int b\nglobal str s\nglobal real q\nglobal int g\n",
       "GOSUB *f INT2=5, INT1=3\na = result_int[1]\n"
       "GOSUB *f 1, 2, 2.5, \"s\"\nb = result_int[1]\ns = result_str[1]\nq = result_real[1]\n"
       "g = result_int_given[1] * 100 + result_int_given[2] * 10 + param_int_given[1]\nEXIT\n"
       "*f\nRETURN INT2=param_int[2], INT1=param_int[1] * 10 + param_int[2], param_str[1] + \"!\","
       " param_real[1] * 2\n",
       {{"1000", 35}, {"1001", 12}, {"1002", "s!"}, {"1003", 5.0}, {"1004", 110}},
       0},
      {"a call with its label alone and a RETURN without values leave no values",
       "global int x\nglobal int y\nglobal int c\n",
       "GOSUB *a 7, 8\nGOSUB *b\nx = result_int[1]\nc = result_int_given[0]\nEXIT\n"
       "*a\nRETURN param_int[1] * 2\n*b\ny = param_int[1] + param_given[0]\nRETURN\n",
       {{"1000", 0}, {"1001", 0}, {"1002", 0}},
       0},
      {"parameters from reals truncate, from elements and the pass counter",
       "global real r = -2.9\nglobal int a[3] = 4\nglobal int x\n",
       "LOOP 3\n  GOSUB *f INT1=r, INT2=a[sys_loop_pass - 1], INT3=sys_loop_pass\n  x = x * 100 + "
       "result_int[1]\n"
       "LOOPEND\nEXIT\n*f\nRETURN param_int[1] + param_int[2] * param_int[3]\n",
       {{"1002", 20610}},
       0},
      {"a parameter past the end of its variable is an error",
       "global int a[3]\nglobal int k = 3\n", "GOSUB *f 1, a[k]\nEXIT\n*f\nRETURN\n",
       json::object(), 107010},
      {"a result past the end of its variable is an error", "global int a[3]\nglobal int k = 3\n",
       "GOSUB *f 1\nEXIT\n*f\nRETURN a[k]\n", json::object(), 107010},
      {"calls nested too deeply are an error",
       "global int depth\n",
       "GOSUB *r 1\nEXIT\n*r\ndepth = param_int[1]\nGOSUB *r depth + 1\n",
       {{"1000", 63}},
       101600},
      {"RETURN outside a call is an error", "global int x\n", "RETURN 1\n", json::object(), 101300},
  };
  ExpectModesAgree(cases, "EXIT\n");
}

// Loops, blocks, breaks and continues of every kind the fast executor runs, and the failures
// inside its loops that must reach the handlers: the error, the pass it happened on and the
// line it names are those of the handlers alone.
TEST(CompiledFormScripts, ControlFlowAgreesWithTheHandlers) {
  const ModeCase cases[] = {
      {"nested counted loops with BREAK, CONTINUE and a break out of two loops",
       "global int x\nglobal int y\nglobal int z\n",
       "LOOP 5\n  LOOP 6\n    IF sys_loop_pass == 4\n      BREAK\n    IFEND\n"
       "    IF sys_loop_pass % 2 == 1\n      CONTINUE\n    IFEND\n    x += sys_loop_pass\n"
       "  LOOPEND\n  y += 1\nLOOPEND\n"
       "LOOP\n  LOOP 3\n    z += 1\n    IF z == 8\n      LOOPBREAK 2\n    IFEND\n  LOOPEND\n"
       "LOOPEND\n",
       {{"1000", 10}, {"1001", 5}, {"1002", 8}},
       0},
      {"WHILE with BREAK and CONTINUE inside blocks, and blocks left by their own commands",
       "global int i\nglobal int z\nglobal int w\n",
       "WHILE i < 20\n  i += 1\n  IF i % 3 == 0\n    CONTINUE\n  IFEND\n  IF i > 14\n    BREAK\n"
       "  IFEND\n  z += i\nWEND\n"
       "WHILE w < 100\n  w += 7\n  IF w > 50\n    BLOCKBREAK\n    w = -1\n  IFEND\nWEND\n",
       {{"1000", 16}, {"1001", 75}, {"1002", 105}},
       0},
      {"IF chains taking every branch, nested, with ELSE and empty clauses",
       "global int x\nglobal int y\nglobal int a[4] = 2\n",
       "LOOP 12\n  IF sys_loop_pass % 3 == 0\n    IF a[sys_loop_pass % 4] > 1\n      x += 1\n"
       "    ELSE\n      x += 100\n    IFEND\n  ELSEIF sys_loop_pass % 3 == 1\n  ELSEIF y > 2\n"
       "    a[sys_loop_pass % 4] -= 1\n    y += 1000\n  ELSE\n    y += 1\n  IFEND\nLOOPEND\n",
       // passes 2, 5, 8 add 1 to y; 11 changes a[3]; 3, 6, 9, 12 look at a[3], a[2], a[1], a[0]
       {{"1000", 4}, {"1001", 1003}, {"1002", {2, 2, 2, 1}}},
       0},
      {"division and remainder by zero inside a loop give 0",
       "global int x\nglobal int y\n",
       "LOOP 5\n  x = x + 100 / (3 - sys_loop_pass)\n  y = y + 7 % (sys_loop_pass - 2)\nLOOPEND\n",
       {{"1000", 50 + 100 + 0 - 100 - 50}, {"1001", 0 + 0 + 0 + 1 + 1}},
       0},
      {"an element past the end on the fourth pass",
       "global int a[3]\nglobal int x\n",
       "LOOP 5\n  x += 1\n  a[sys_loop_pass - 1] = sys_loop_pass\nLOOPEND\n",
       {{"1000", {1, 2, 3}}, {"1001", 4}},
       107010},
      {"a WHILE condition reading past the end",
       "global int a[3] = 1\nglobal int i\n",
       "WHILE a[i] == 1\n  i += 1\nWEND\n",
       {{"1001", 3}},
       107010},
      {"a counter re-declared as a text between passes: adding a number leaves the text",
       "global int x\nglobal int k\n",
       "LOOP 4\n  k += 1\n  x += 1\n  IF k == 2\n    DIMSTR x \"t\"\n  IFEND\nLOOPEND\n",
       {{"1000", "t"}, {"1001", 4}},
       0},
      {"an array resized between passes, smaller and then larger",
       "global int a[4] = 1\nglobal int s\nglobal int n\n",
       "LOOP 6\n  n += 1\n  IF n == 2\n    VAROP SRC=a[] RESIZE+=60\n  IFEND\n  IF n >= 2\n"
       "    a[n + 50] = n\n    s += a[3] + a[n + 50]\n  IFEND\n  IF n == 4\n"
       "    VAROP SRC=a[] RESIZE=2\n  IFEND\nLOOPEND\n",
       {{"1001", 12}, {"1002", 5}},
       107010},
      {"the pass counter outside loops, in nested loops, after a break and inside a call",
       "global int a\nglobal int b\nglobal int c\nglobal int d\n",
       "a = sys_loop_pass + 1\nLOOP 3\n  LOOP 2\n    b = b * 10 + sys_loop_pass\n  LOOPEND\n"
       "  b = b * 10 + sys_loop_pass\n  IF sys_loop_pass == 2\n    BREAK\n  IFEND\nLOOPEND\n"
       "c = sys_loop_pass\nLOOP 2\n  GOSUB *p\nLOOPEND\nEXIT\n"
       "*p\nd = d * 10 + sys_loop_pass\nLOOP 1\n  d = d * 10 + sys_loop_pass\nLOOPEND\nRETURN\n",
       {{"1000", 1}, {"1001", 121122}, {"1002", 0}, {"1003", 1121}},
       0},
      {"a GOSUB inside the loop re-declares the arrays the loop uses",
       "global int a[2]\nglobal int x\n",
       "LOOP 5\n  a[1] += sys_loop_pass\n  GOSUB *grow sys_loop_pass + 1\n"
       "  x = x * 10 + a[sys_loop_pass]\nLOOPEND\nEXIT\n"
       "*grow\nDIMINT a[param_int[1] + 1] param_int[1]\nRETURN\n",
       // each call refills a with param_int[1] = pass + 1
       {{"1000", {6, 6, 6, 6, 6, 6, 6}}, {"1001", 23456}},
       0},
  };
  ExpectModesAgree(cases, "EXIT\n");
}

// The executor reads plain integer variables and arrays through pointers cached in a slot table
// and taken again whenever the variable storage changed. Each case changes the storage of the
// variables a fast loop uses between its passes (declared again with another shape or type,
// resized so that the elements move, declared by a call, loaded from a save), and runs
// expressions of every operator with operands on either side.
TEST(CompiledFormScripts, SlotsFollowTheVariableStorage) {
  const ModeCase cases[] = {
      {"variables declared again with other sizes and types between passes",
       "global int x[1] = 1\nglobal int y\nglobal int z = 1\n",
       "LOOP 8\n  x[0] += sys_loop_pass\n  z += 1\n  y = y * 3 + x[0] % 1000 + z\n"
       "  IF sys_loop_pass == 2\n    DIMINT x[300] 5\n    DIMREAL z 2.5\n"
       "  ELSEIF sys_loop_pass == 4\n    DIMREAL x[2] 2.5\n    DIMINT z 40\n"
       "  ELSEIF sys_loop_pass == 6\n    DIMINT x[1] 40\n  IFEND\nLOOPEND\n",
       {{"1000", {55}}, {"1002", 44}},
       0},
      {"an array grown on every pass, its elements moving",
       "global int a[1] = 1\nglobal int s\nglobal int j\n",
       "LOOP 40\n  VAROP SRC=a[] RESIZE+=1\n  j = sys_loop_pass\n  a[j] = j * 2\n"
       "  s = s + a[j] + a[j / 2]\nLOOPEND\n",
       {{"1001", 2441}},
       0},
      {"an array shrunk under a loop that reads its last element",
       "global int a[8] = 3\nglobal int s\nglobal int j = 7\n",
       "LOOP 4\n  s = s * 10 + a[j]\n  IF sys_loop_pass == 2\n    VAROP SRC=a[] RESIZE=4\n"
       "  IFEND\nLOOPEND\n",
       {{"1001", 33}},
       107010},
      {"a call in the loop declares the variable the loop reads",
       "global int t[1] = 1\nglobal int u\n",
       "LOOP 5\n  u = u * 10 + t[0]\n  GOSUB *redo sys_loop_pass\n  u += t[0]\nLOOPEND\nEXIT\n"
       "*redo\nDIMINT t[4] param_int[1]\nRETURN\n",
       {{"1000", {5, 5, 5, 5}}, {"1001", 23579}},
       0},
      {"an array loaded from a save between passes",
       "global int a[3] = 2\nglobal int s\n",
       "LOOP 6\n  s = s * 10 + a[1] + a[2]\n  IF sys_loop_pass == 1\n    SAVE DNO=1 VAR=a[]\n"
       "    SAVE NAME=\"slots\"\n  IFEND\n  a[1] += 1\n  IF sys_loop_pass == 3\n"
       "    LOAD NAME=\"slots\" DNO=1 VAR=a[]\n  IFEND\nLOOPEND\n",
       {{"1000", {2, 5, 2}}, {"1001", 456456}},
       0},
      {"every operator with operands on either side, nested on both",
       "global int a = 100\nglobal int b = 7\nglobal int k\nglobal int r[10]\n",
       "LOOP 3\n  k = sys_loop_pass - 2\n  r[0] = r[0] * 7 + (1000 - (a * k))\n"
       "  r[1] = r[1] * 7 + 1000 / (k + b - 7)\n  r[2] = r[2] * 7 + 1000 % (k + 3)\n"
       "  r[3] = (a + k) * (a - k) - r[3]\n"
       "  r[4] = r[4] + (5 < (a * k)) + (5 > (k * 9)) * 2 + ((k * 2) <= 0) * 4 + (0 >= (k - 1)) * "
       "8\n"
       "  r[5] = -(a * k) + -k * 3\n  r[6] = r[6] * 100 + ((k & 3) | (a ^ k))\n"
       "  r[7] = r[7] * 10000 + (k && a) + (k || 0) * 10 + (k == (b - 8)) * 100 + (k != 0) * 1000\n"
       "  r[8] = 4611686018427387904 * (k + 3)\n"
       "  r[9] = r[9] + (-9223372036854775807 - 1) / (k * k * k) % (k - 5)\nLOOPEND\n",
       json::object(), 0},
  };
  ExpectModesAgree(cases, "EXIT\n");
}

// A loop calling into another script, whose locals are declared when it first loads: the
// executor runs the loop and gives the calls to the handlers, which switch scripts. Developer
// mode keeps the generic loop; all four runs leave the same variables.
TEST(CompiledFormScripts, CallsIntoAnotherScriptAgree) {
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"main.qvs",
       "global int x\nglobal int a[2]\n*SYSTEM_START\nLOOP 4\n  GOSUB *twice sys_loop_pass\n"
       "  x = x * 100 + result_int[1]\n  a[1] += sys_loop_pass\nLOOPEND\nEXIT\n"},
      {"sub.qvs",
       "local int calls\nlocal int b[3] = 5\n*twice\ncalls += 1\nb[calls % 3] += param_int[1]\n"
       "RETURN param_int[1] * 2 + calls + b[1]\n"}};
  auto run = [&](ExecutionMode mode, const char* project) {
    return InMode(mode, [&] {
      const std::string dir = FreshGameDirForThisTest();
      std::string error;
      EXPECT_TRUE(testing::AssembleScripts(scripts, project, dir, &error)) << error;
      return RunGameFolder(dir);
    });
  };
  const GameRun fast = run(ExecutionMode::kFastExecutor, "");
  EXPECT_EQ(fast.ErrorId(), 0) << fast.ErrorText();
  // returns 2 + 1 + 6, 4 + 2 + 6, 6 + 3 + 6, 8 + 4 + 10
  EXPECT_EQ(fast.Var("1000"), 9121522);
  EXPECT_EQ(fast.Var("1001"), json({0, 10}));
  EXPECT_EQ(fast.dump, run(ExecutionMode::kHandlers, "").dump);
  EXPECT_EQ(fast.dump, run(ExecutionMode::kTokenLoop, "").dump);
  EXPECT_EQ(fast.dump, run(ExecutionMode::kFastExecutor, "developer_mode = 1\n").dump);
}

}  // namespace
}  // namespace corvane::e2e
