// Compiled scripts with nested control flow, run headless: the variables they leave behind and
// the errors that stop them.
#include "e2e_support.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

// One script run by the first test below: the text before "*SYSTEM_START", the text after it, and
// the variables it must leave.
struct ScriptCase {
  // Shown by SCOPED_TRACE, so a failing expectation names the case it came from.
  const char* what;
  const char* body;  // follows "*SYSTEM_START"; globals are declared by the case
  const char* globals;
  // Compared whole against dump["variables"], so every global the case declares needs an entry,
  // including those left at zero.
  json expected;  // variables by number, in declaration order from 1000
};

// Worked totals: the continue case adds only the odd i, 1+3+5+7+9 = 25; in the BREAK case i = 3
// and 6 skip the sum and i = 8 breaks, so s = 1+2+4+5+7 = 19; each *down below depth 10 calls
// itself twice, giving 2^10 - 1 = 1023 calls.
TEST(ControlFlowScripts, NestedConstructsComputeTheirResults) {
  // In the GOSUB case the second call has no second integer, so it returns param_int[1] = 1, while
  // text keeps the "c!" the subroutine stored.
  const ScriptCase cases[] = {
      {"counted loops: 3 runs, 0 skips, endless until a break",
       R"(
LOOP 3
  a += 1
LOOPEND
LOOP 0
  b += 1
LOOPEND
LOOP
  c += 1
  IF c == 5
    LOOPBREAK
  IFEND
LOOPEND
)",
       "global int a\nglobal int b\nglobal int c\n",
       {{"1000", 3}, {"1001", 0}, {"1002", 5}}},
      {"a break of two nested loops",
       R"(
LOOP 5
  outer += 1
  LOOP 5
    inner += 1
    IF inner == 3
      LOOPBREAK COUNT=2
    IFEND
  LOOPEND
LOOPEND
)",
       "global int outer\nglobal int inner\n",
       {{"1000", 1}, {"1001", 3}}},
      {"continue skips the rest of the body",
       R"(
LOOP 10
  i += 1
  IF i % 2 == 0
    LOOPCONTINUE
  IFEND
  sum += i
LOOPEND
)",
       "global int i\nglobal int sum\n",
       {{"1000", 10}, {"1001", 25}}},
      {"IF, ELSEIF and ELSE pick one clause each pass",
       R"(
LOOP 4
  IF i == 0
    x[i] = 10
  ELSEIF i == 1
    x[i] = 11
  ELSEIF i == 2
    x[i] = 12
  ELSE
    x[i] = 13
  IFEND
  i += 1
LOOPEND
)",
       "global int x[4]\nglobal int i\n",
       {{"1000", {10, 11, 12, 13}}, {"1001", 4}}},
      {"WHILE left by breaking two blocks",
       R"(
WHILE 1
  n += 1
  IF n >= 7
    BLOCKBREAK COUNT=2
  IFEND
WEND
WHILE m < 4
  m += 1
WEND
)",
       "global int n\nglobal int m\n",
       {{"1000", 7}, {"1001", 4}}},
      {"BREAK and CONTINUE from blocks inside WHILE and LOOP",
       R"(
WHILE i < 10
  i += 1
  IF i % 3 == 0
    CONTINUE
  IFEND
  IF i > 7
    IF 1
      BREAK
    IFEND
  IFEND
  s += i
WEND
LOOP 3
  j = 0
  WHILE 1
    j += 1
    IF j == 2
      BREAK
    IFEND
  WEND
  total += j
  IF total >= 4
    BREAK
  IFEND
LOOPEND
)",
       "global int i\nglobal int s\nglobal int j\nglobal int total\n",
       {{"1000", 8}, {"1001", 19}, {"1002", 2}, {"1003", 4}}},
      {"GOSUB parameters and RETURN results with their presence flags",
       R"(
GOSUB *sum 10, 2.5, "ab", 20
got = result_int[1]
half = result_real[1]
text = result_str[1]
given = result_int_given[2] * 10 + result_str_given[1]
GOSUB *sum 1, 0.5, "c"
got2 = result_int[1]
EXIT
*sum
text = param_str[1] + "!"
IF param_int_given[2]
  RETURN param_int[1] + param_int[2], param_real[1] * 2, text
IFEND
RETURN param_int[1], param_real[1], param_str[1], param_int_given[2]
)",
       "global int got\nglobal real half\nglobal str text\nglobal int given\nglobal int got2\n",
       {{"1000", 30}, {"1001", 5.0}, {"1002", "c!"}, {"1003", 1}, {"1004", 1}}},
      {"recursive GOSUB inside blocks",
       R"(
GOSUB *down
EXIT
*down
depth += 1
IF depth > deepest
  deepest = depth
IFEND
IF depth < 10
  LOOP 2
    GOSUB *down
  LOOPEND
IFEND
depth -= 1
calls += 1
RETURN
)",
       "global int depth\nglobal int deepest\nglobal int calls\n",
       {{"1000", 0}, {"1001", 10}, {"1002", 1023}}},
      {"GOTO out of a block, by a constant and a computed label",
       R"(
*again
k += 1
IF k < 4
  GOTO *again
IFEND
target = "fin" + "ish"
GOTO target
k = 100
*finish
LABELCHECK LABEL="finish", VAR=found, EXIST=1
LABELCHECK LABEL="nowhere", VAR=missing, EXIST=1
)",
       "global int k\nglobal str target\nglobal int found\nglobal real missing = 5\n",
       {{"1000", 4}, {"1001", "finish"}, {"1002", 1}, {"1003", 0.0}}},
      {"WAIT yields across frames",
       R"(
LOOP 3
  WAIT FRAME=2
  ticks += 1
LOOPEND
WAIT TIME=100
ticks += 1
)",
       "global int ticks\n",
       {{"1000", 4}}},
  };
  // Each case becomes globals, then "*SYSTEM_START", then body, then "EXIT", so a body without its
  // own EXIT still ends after its last line.
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = RunGame(std::string(c.globals) + "*SYSTEM_START\n" + c.body + "EXIT\n");
    // ASSERT returns from the whole test, so one case that fails to assemble skips every case
    // after it.
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
    EXPECT_EQ(run.dump["variables"], c.expected);
  }
}

// Every body runs after the same declaration of the text variable name, which the GOTO and
// LABELCHECK cases rely on.
TEST(ControlFlowScripts, ErrorsStopTheRunWithTheirIdsAndPosition) {
  const ErrorCase cases[] = {
      {"unknown label at run time", "name = \"no\" + \"where\"\nGOTO name\n", 108180, "nowhere"},
      {"RETURN in the system task", "RETURN\n", 101300, "RETURN"},
      {"LOOPBREAK beyond the open loops", "LOOP 2\n  LOOPBREAK COUNT=3\nLOOPEND\n", 101300,
       "LOOPBREAK"},
      {"BLOCKCONTINUE beyond the open blocks", "IF 1\n  BLOCKCONTINUE COUNT=2\nIFEND\n", 101300,
       "NOP"},
      {"calls nested 64 deep", "*again\nGOSUB *again\n", 101600, "64"},
      {"LABELCHECK into a text variable",
       "WAIT FRAME=1\nLABELCHECK LABEL=\"x\", VAR=name, EXIST=1\n", 101140, ""},
      {"an argument out of range", "FRAMERATE RATE=0\n", 101000, "RATE"},
      {"checks come before a missing subsystem", "CG NAME=\"a\", OPACITY=300\n", 101000, "OPACITY"},
      {"a command whose subsystem is missing", "MOVIESTOP\n", 900090, "MOVIESTOP"},
  };
  // Unlike the first test, no expected variables are checked; ExpectStoppedWith takes the whole
  // case.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = RunGame(std::string("global str name\n*SYSTEM_START\n") + c.body + "EXIT\n");
    ExpectStoppedWith(run, c);
    // The error text must name the script file for every case except the one whose subsystem is
    // missing.
    if (c.error != 900090) {
      EXPECT_NE(run.ErrorText().find("main.qvs"), std::string::npos) << run.ErrorText();
    }
  }
}

}  // namespace
}  // namespace corvane::e2e
