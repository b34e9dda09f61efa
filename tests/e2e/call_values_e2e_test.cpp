// The values a call passes and a return gives back, as the called level and the caller read
// them, after every sequence of calls that could leave something behind in a call frame: calls
// passing integers take the quick path and write the frame in place, every other form goes
// through the generic handlers. Each script runs with the fast executor, with the handlers
// alone (compiled forms, executor off) and with the token loop alone; the three runs must leave
// the same variables and the same error, and the expected values pin what they read.
#include <map>

#include "execution_modes.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

// Label index 0 stands for a label looked up by name, so calls to it never take the quick path.
// The label of that index (the lowest hash) is one no script calls.
constexpr const char* kLabelZero = "*never_called18\nEXIT\n";

// A subroutine that folds every integer parameter (elements 0..16) and its flag into one
// number, and Fold, the number it gives for the integers a call passed (by number).
constexpr const char* kFoldParams =
    "*fold\nsum = 0\nLOOP 17\n"
    "  sum = sum * 3 + param_int[sys_loop_pass - 1] * 2 + param_int_given[sys_loop_pass - 1]\n"
    "LOOPEND\nRETURN sum, param_given[0]\n";

int64_t Fold(const std::map<int, int64_t>& passed) {
  int64_t sum = 0;
  for (int e = 0; e <= 16; ++e) {
    const auto it = passed.find(e);
    const int64_t given = e == 0 ? (passed.empty() ? 0 : 1) : (it != passed.end() ? 1 : 0);
    sum = sum * 3 + (it != passed.end() ? it->second : 0) * 2 + given;
  }
  return sum;
}

TEST(CallValues, IntegerParametersOfEveryCount) {
  std::map<int, int64_t> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen[i] = i;
  const ModeCase cases[] = {
      {"no, one, two and sixteen integers; each call sees only its own",
       "global int sum\nglobal int a\nglobal int b\nglobal int c\nglobal int d\nglobal int e\n",
       "GOSUB *fold 1, 2, 3\nGOSUB *fold\na = result_int[1]\nGOSUB *fold 5\nb = result_int[1]\n"
       "GOSUB *fold 5, 6\nc = result_int[1]\n"
       "GOSUB *fold 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16\nd = result_int[1]\n"
       "GOSUB *fold 4\ne = result_int[1] * 10 + result_int[2]\nEXIT\n",
       // a label alone passes no count: nothing reads as given
       {{"1001", 0},
        {"1002", Fold({{1, 5}})},
        {"1003", Fold({{1, 5}, {2, 6}})},
        {"1004", Fold(sixteen)},
        {"1005", Fold({{1, 4}}) * 10 + 1}},
       0},
      {"parameters numbered out of order and with gaps",
       "global int sum\nglobal int a\nglobal int b\nglobal int c\n",
       "GOSUB *fold INT3=4, INT1=2\na = result_int[1]\nGOSUB *fold INT2=1, INT4=2\n"
       "b = result_int[1]\nGOSUB *fold INT4=7\nc = result_int[1]\nEXIT\n",
       {{"1001", Fold({{1, 2}, {3, 4}})},
        {"1002", Fold({{2, 1}, {4, 2}})},
        {"1003", Fold({{4, 7}})}},
       0},
  };
  for (const ModeCase& c : cases) {
    const std::string body = std::string(c.body) + kFoldParams;
    const ModeCase with_fold[] = {{c.what, c.globals, body.c_str(), c.expected, c.error_id}};
    ExpectModesAgree(with_fold, kLabelZero);
  }
}

TEST(CallValues, NothingStaleAfterAnyCall) {
  const ModeCase cases[] = {
      {"integers after reals and texts: the values not passed read as never given",
       "global real r1\nglobal int rg\nglobal str s1\nglobal int sg\nglobal int n\n",
       "GOSUB *f 1, 2.5, \"abc\"\nGOSUB *f 7\nGOSUB *g REAL2=1.0, STR2=\"x\"\nEXIT\n"
       "*f\nn = n * 10 + param_int[1]\nRETURN\n"
       "*g\nr1 = param_real[1]\nrg = param_real_given[1] + param_given[1] * 10\n"
       "s1 = param_str[1]\nsg = param_str_given[1]\nRETURN\n",
       {{"1000", 0.0}, {"1001", 0}, {"1002", ""}, {"1003", 0}, {"1004", 17}},
       0},
      {"a wider call before a narrower one: the integers in between are reset",
       "global int a\nglobal int b\nglobal int c\n",
       "GOSUB *f 1, 2, 3\nGOSUB *f INT2=9\nEXIT\n"
       "*f\na = a * 10 + param_int[1]\nb = b * 10 + param_int_given[1]\n"
       "c = c * 100 + param_int[2] * 10 + param_int[3]\nRETURN\n",
       {{"1000", 10}, {"1001", 10}, {"1002", 23 * 100 + 90}},
       0},
      {"parameters a script wrote are reset by the next call",
       "global int a\nglobal int b\nglobal real r\n",
       "GOSUB *h INT3=1\nGOSUB *h INT3=2\nGOSUB *w REAL2=1.0\nGOSUB *w INT1=4\n"
       "GOSUB *w REAL2=3.0\nEXIT\n"
       "*h\na = a * 100 + param_int[1] * 10 + param_int[2]\nb = b * 10 + param_int[0]\n"
       "param_int[1] = 50\nparam_int[2] += 7\nparam_int[0] = 9\nRETURN\n"
       "*w\nr = r * 10 + param_real[1]\nparam_real[1] = 2.5\nRETURN\n",
       // element 0 is never reset by a call
       {{"1000", 0}, {"1001", 9}, {"1002", 0.0}},
       0},
      {"results of every kind, then integers only, then the other kinds again",
       "global int i\nglobal real q\nglobal str s\nglobal int g\nglobal real q2\nglobal str s2\n"
       "global int g2\n",
       "GOSUB *r1\ni = result_int[1]\nq = result_real[1]\ns = result_str[1]\n"
       "GOSUB *r2\ng = result_real_given[1] * 100 + result_str_given[1] * 10 + "
       "result_int_given[1]\n"
       "GOSUB *r3\nq2 = result_real[1]\ns2 = result_str[1]\n"
       "g2 = result_given[1] * 100 + result_given[2] * 10 + result_int_given[0]\nEXIT\n"
       "*r1\nRETURN 1, 2.5, \"x\"\n*r2\nRETURN 5\n*r3\nRETURN REAL2=1.0, STR2=\"y\"\n",
       {{"1000", 1},
        {"1001", 2.5},
        {"1002", "x"},
        {"1003", 1},
        {"1004", 0.0},
        {"1005", ""},
        {"1006", 10}},
       0},
      {"a wider return before a narrower one",
       "global int a\nglobal int b\n",
       "GOSUB *r 3\na = result_int[1] * 100 + result_int[2] * 10 + result_int[3]\nGOSUB *r 1\n"
       "b = result_int[1] * 100 + result_int[2] * 10 + result_int_given[1]\nEXIT\n"
       "*r\nIF param_int[1] == 3\n  RETURN 1, 2, 3\nIFEND\nRETURN INT2=8\n",
       {{"1000", 123}, {"1001", 80}},
       0},
      {"parameters past the count and element 0 read 0",
       "global int a\n",
       "GOSUB *f 5, 6\nEXIT\n"
       "*f\na = param_int[3] * 1000 + param_int[16] * 100 + param_int[0] * 10 + param_int[2]\n"
       "RETURN\n",
       {{"1000", 6}},
       0},
  };
  ExpectModesAgree(cases, kLabelZero);
}

TEST(CallValues, NestingAndDepth) {
  const ModeCase cases[] = {
      {"each level keeps its own parameters and sees its callee's results",
       "global int a\nglobal int b\n",
       "GOSUB *outer 3, 4\na = result_int[1]\nEXIT\n"
       "*outer\nGOSUB *inner param_int[2], 10\n"
       "b = param_int[1] * 1000 + param_int[2] * 100 + result_int[1]\n"
       "RETURN result_int[1] + param_int[1]\n"
       "*inner\nRETURN param_int[1] * param_int[2]\n",
       {{"1000", 43}, {"1001", 3440}},
       0},
      {"recursion down to the deepest level a call may reach",
       "global int deepest\nglobal int total\n",
       "GOSUB *r 1\ntotal = result_int[1]\nEXIT\n"
       "*r\ndeepest = param_int[1]\nIF param_int[1] < 63\n  GOSUB *r param_int[1] + 1\nIFEND\n"
       "RETURN result_int[1] + param_int[1]\n",
       {{"1000", 63}, {"1001", 63 * 64 / 2}},
       0},
      {"one call past the deepest level is an error",
       "global int deepest\n",
       "GOSUB *r 1\nEXIT\n"
       "*r\ndeepest = param_int[1]\nIF param_int[1] < 64\n  GOSUB *r param_int[1] + 1\nIFEND\n"
       "RETURN\n",
       {{"1000", 63}},
       101600},
      {"RETURN outside a call after calls returned",
       "global int x\n",
       "GOSUB *f 2\nx = result_int[1]\nRETURN 1\nEXIT\n*f\nRETURN param_int[1]\n",
       {{"1000", 2}},
       101300},
      {"a call to a label in a loop of calls with values read in loops",
       "global int x\n",
       "LOOP 5\n  GOSUB *add sys_loop_pass, 3\n  x = x + result_int[1]\nLOOPEND\nEXIT\n"
       "*add\nRETURN param_int[1] * param_int[2]\n",
       {{"1000", 45}},
       0},
  };
  ExpectModesAgree(cases, kLabelZero);
}

// The fast executor reads param_int[k] and result_int[k] through pointers aimed at the current
// level's values; these scripts move the level, its counts and the declarations under loops
// that read them on every pass.
TEST(CallValues, LoopReadsFollowTheLevel) {
  const ModeCase cases[] = {
      {"results and parameters read before any call, at the top level",
       "global int x\n",
       "LOOP 3\n  x = x * 10 + result_int[1] + param_int[2] + result_int[0]\nLOOPEND\n"
       "GOSUB *f 4\nx = x * 10 + result_int[1]\nEXIT\n*f\nRETURN param_int[1] + 1\n",
       {{"1000", 5}},
       0},
      {"result_int past the count, after wider and narrower returns in a loop",
       "global int x\n",
       "LOOP 4\n  GOSUB *r sys_loop_pass\n"
       "  x = x * 100 + result_int[1] * 10 + result_int[2] + result_int[3] + result_int[16]\n"
       "LOOPEND\nEXIT\n"
       "*r\nIF param_int[1] % 2 == 1\n  RETURN 1, 2, 3\nIFEND\nRETURN param_int[1]\n",
       {{"1000", 15201540}},  // 15, 20, 15, 40
       0},
      {"calls of other forms between quick ones change the counts under the loop",
       "global int x\nglobal real q\n",
       "LOOP 6\n  IF sys_loop_pass % 3 == 0\n    GOSUB *g 2.5, \"t\"\n"
       "  ELSEIF sys_loop_pass % 3 == 1\n    GOSUB *f sys_loop_pass, 7\n  ELSE\n    GOSUB *f\n"
       "  IFEND\n  x = x * 10 + result_int[1] + result_int[2]\n  q = q + result_real[1]\nLOOPEND\n"
       "EXIT\n"
       "*f\nRETURN param_int[1] % 5, param_int[2] - param_int[1]\n"
       "*g\nRETURN REAL1=param_real[1]\n",
       // a label alone keeps the last values but takes its own (empty) counts
       {{"1000", 700700}, {"1001", 5.0}},
       0},
      {"parameters written by the called level, then read again in its loop",
       "global int x\n",
       "LOOP 2\n  GOSUB *w sys_loop_pass, 5\n  x = x * 1000 + result_int[1]\nLOOPEND\nEXIT\n"
       "*w\nLOOP 2\n  param_int[1] = param_int[1] + param_int[2]\n"
       "  param_int[2] = param_int[2] * 2\nLOOPEND\nRETURN param_int[1] * 10 + param_int[2] % 7\n",
       {{"1000", 166176}},  // 1 + 5 + 10 = 16, 20 % 7 = 6; 2 + 15 = 17, 6
       0},
      {"nested levels in loops: every level reads its own parameters and results",
       "global int x\n",
       "LOOP 3\n  GOSUB *outer sys_loop_pass, 0\n  x = x * 100 + result_int[1]\nLOOPEND\nEXIT\n"
       "*outer\nLOOP 2\n  GOSUB *inner param_int[1], sys_loop_pass\n"
       "  param_int[2] = param_int[2] + result_int[1]\nLOOPEND\nRETURN param_int[2]\n"
       "*inner\nRETURN param_int[1] * param_int[2]\n",
       {{"1000", 30609}},
       0},
      {"parameters and results declared again as reals between calls",
       "global int x\nglobal real q\n",
       "LOOP 4\n  GOSUB *f sys_loop_pass, 3\n  x = x * 10 + result_int[1]\n"
       "  IF sys_loop_pass == 2\n    DIMREAL result_int[17] 0.5\n    DIMREAL param_int[17] 1.5\n"
       "  IFEND\nLOOPEND\nq = result_int[1] + param_int[1]\nEXIT\n"
       "*f\nRETURN param_int[1] + param_int[2]\n",
       // declared as reals, both are read through the real values of the level, which no one
       // gave
       {{"1000", 4500}, {"1001", 0.0}},
       0},
      {"results declared again with fewer elements: a read past them is an error",
       "global int x\n",
       "LOOP 4\n  GOSUB *f sys_loop_pass\n  x = x * 10 + result_int[2]\n"
       "  IF sys_loop_pass == 2\n    DIMINT result_int[2] 0\n  IFEND\nLOOPEND\nEXIT\n"
       "*f\nRETURN 1, param_int[1]\n",
       {{"1000", 12}},
       107010},
      {"parameters declared again as integers with more elements between calls",
       "global int x\nglobal int y\n",
       "LOOP 3\n  GOSUB *f sys_loop_pass, 4\n  x = x * 100 + result_int[1]\n"
       "  IF sys_loop_pass == 1\n    DIMINT param_int[40] 9\n  IFEND\nLOOPEND\nEXIT\n"
       "*f\ny = 0\nIF param_int[1] > 1\n  y = param_int[30]\nIFEND\n"
       "RETURN param_int[1] * param_int[2] + y\n",
       {{"1000", 40812}},
       0},
      {"recursion in a loop past the deepest level",
       "global int deepest\n",
       "LOOP 2\n  GOSUB *r 1\nLOOPEND\nEXIT\n"
       "*r\ndeepest = param_int[1]\nIF param_int[1] < 64\n  GOSUB *r param_int[1] + 1\nIFEND\n"
       "RETURN param_int[1]\n",
       {{"1000", 63}},
       101600},
  };
  ExpectModesAgree(cases, kLabelZero);
}

// Calls between two scripts go through the handlers, which switch scripts; the values they pass
// and return are the same in every mode.
TEST(CallValues, AcrossScripts) {
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"main.qvs",
       "global int x\nglobal real q\nglobal str s\n*SYSTEM_START\nLOOP 3\n"
       "  GOSUB *other sys_loop_pass, 0.5, \"p\"\n  x = x * 100 + result_int[1] * 10 + "
       "result_int_given[2]\n  q = q + result_real[1]\n  s = s + result_str[1]\n"
       "  GOSUB *ints sys_loop_pass\n  x = x + result_int[1]\nLOOPEND\nEXIT\n"},
      {"sub.qvs",
       "*other\nRETURN param_int[1] * 2, param_real[1] * param_int[1], param_str[1] + "
       "str(param_int[1])\n*ints\nRETURN param_int[1] + param_real_given[1]\n" +
           std::string(kLabelZero)}};
  auto run = [&](ExecutionMode mode) {
    return InMode(mode, [&] {
      const std::string dir = FreshGameDirForThisTest();
      std::string error;
      EXPECT_TRUE(testing::AssembleScripts(scripts, "", dir, &error)) << error;
      return RunGameFolder(dir);
    });
  };
  const GameRun fast = run(ExecutionMode::kFastExecutor);
  EXPECT_EQ(fast.ErrorId(), 0) << fast.ErrorText();
  EXPECT_EQ(fast.Var("1000"), ((20 + 1) * 100 + 40 + 2) * 100 + 60 + 3);
  EXPECT_EQ(fast.Var("1001"), 3.0);
  EXPECT_EQ(fast.Var("1002"), "p1p2p3");
  EXPECT_EQ(fast.dump, run(ExecutionMode::kHandlers).dump);
  EXPECT_EQ(fast.dump, run(ExecutionMode::kTokenLoop).dump);
}

}  // namespace
}  // namespace corvane::e2e
