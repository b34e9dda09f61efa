// IF blocks and WHILE loops whose clauses hold only LET records run as one record in the fast
// executor, with the LET operators fixed per record. Each script runs with the executor, with
// the handlers alone and with the token loop alone, and all three must leave the same
// variables and error (with its line): every comparison on either side of equality, every
// clause form, LETs and ELSEIFs that give way to their handlers on a later pass, errors inside
// clauses and conditions, and the block frames the records leave behind.
#include "execution_modes.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

TEST(FusedBlocks, AgreeWithTheHandlersAndTheTokenLoop) {
  const ModeCase cases[] = {
      {"chains comparing one variable with small constants, the first at the script's start",
       "global int k = 3\nglobal int x\nglobal int a\nglobal int b\nglobal int c\nglobal int d\n"
       "global int e\nglobal int f\nglobal int g\n",
       // The first clause with a constant wins; values below 0 and past 63 take the ELSE.
       "IF k == 3\n  x += 1\nELSEIF k == 0\n  x += 2\nELSEIF k == 3\n  x += 4\nIFEND\n"
       "LOOP 69\n  k = sys_loop_pass - 3\n"
       "  IF k == 0\n    a += 1\n  ELSEIF k == 5\n    b += 1\n  ELSEIF k == 63\n    c += 1\n"
       "  ELSEIF k == 5\n    d += 1\n  ELSE\n    e += 1\n  IFEND\n"
       "  IF k == 1\n    f += 1\n  ELSEIF k == 2\n    f += 10\n  IFEND\n"
       "  IF k == 64\n    g += 1\n  ELSEIF k == -1\n    g += 10\n  ELSEIF 7 == k\n    g += 100\n"
       "  IFEND\nLOOPEND\nDIMREAL k 5.5\nIF k == 5\n  x += 10\nELSEIF k == 6\n  x += 20\nIFEND\n",
       {{"1001", 11},
        {"1002", 1},
        {"1003", 1},
        {"1004", 1},
        {"1005", 0},
        {"1006", 66},
        {"1007", 11},
        {"1008", 111}},
       0},
      {"each comparison below, at and above equality, in IF blocks and as WHILE conditions",
       "global int a\nglobal int b\nglobal int m\nglobal int i\nglobal int w\n",
       // b runs through -1, 0, 1 against a = 0; each comparison adds its own digit when it holds.
       "LOOP 3\n  b = sys_loop_pass - 2\n"
       "  IF a == b\n    m += 1\n  IFEND\n  IF a != b\n    m += 10\n  IFEND\n"
       "  IF a < b\n    m += 100\n  IFEND\n  IF a > b\n    m += 1000\n  IFEND\n"
       "  IF a <= b\n    m += 10000\n  IFEND\n  IF a >= b\n    m += 100000\n  IFEND\n"
       "LOOPEND\n"
       "i = 0\nWHILE i <= 4\n  i += 1\n  w += 1\nWEND\n"
       "i = 0\nWHILE i != 3\n  i += 1\n  w += 10\nWEND\n"
       "i = 9\nWHILE i >= 7\n  i -= 1\n  w += 100\nWEND\n"
       "i = 9\nWHILE i > 9\n  w += 1000\nWEND\n",
       {{"1002", 221121}, {"1004", 5 + 30 + 300}},
       0},
      {"comparisons at the ends of the integers",
       "global int lo\nglobal int hi\nglobal int m\n",
       "lo = -9223372036854775807\nlo -= 1\nhi = 9223372036854775807\nIF lo < hi\n  m += "
       "1\nIFEND\nIF hi > lo\n  m += 10\nIFEND\nIF lo >= hi\n  m += 100\n"
       "IFEND\nIF hi == hi\n  m += 1000\nIFEND\nIF lo <= lo\n  m += 10000\nIFEND\n",
       {{"1002", 11011}},
       0},
      {"a chain of compare, operator, register-code and ELSE clauses takes every branch",
       "global int k\nglobal int x\nglobal int y\nglobal int a[6] = 2\n",
       "a[4] = 9\nLOOP 12\n  k = sys_loop_pass % 6\n"
       "  IF k == 0\n    x += 1\n  ELSEIF k < 2\n    x = x + 10\n    y = k\n"
       "  ELSEIF k & 2\n    x += k * 100\n    y -= 1\n    a[k] += 2\n"
       "  ELSEIF a[k] > 3\n    x = x + 1000\n    y ^= 5\n  ELSE\n    x -= 1\n    y = y * 3 + k\n"
       "  IFEND\nLOOPEND\n",
       // k = 1..5, 0 twice: 0 -> +1; 1 -> +10; 2, 3 -> +200, +300; 4 -> +1000; 5 -> -1.
       {{"1001", 2 * (1 + 10 + 200 + 300 + 1000 - 1)}, {"1003", {2, 2, 6, 6, 9, 2}}},
       0},
      {"IF blocks without ELSE take no clause, and every LET operator runs in a clause",
       "global int x = 7\nglobal int y = 3\nglobal int z\nglobal int zero\n",
       "LOOP 4\n  IF sys_loop_pass == 9\n    x = 0\n  ELSEIF sys_loop_pass == 8\n    x = 1\n"
       "  IFEND\n"
       "  IF y > 0\n    y += 1\n    x *= y\n    x /= 2\n    x -= y\n    x &= 4095\n    x |= 1\n"
       "  IFEND\n  IF zero == 0\n    z += x / zero\n    z += x % zero\n    x /= zero\n"
       "    x %= zero\n    x %= 1000\n  IFEND\nLOOPEND\n",
       // x: 28 14 10 11, 55 27 22 23, 138 69 63 63, 441 220 213 213
       {{"1000", 213}, {"1001", 7}, {"1002", 0}},
       0},
      {"remainders by literals, of both signs and at the edges, in clauses and alone",
       "global int lo\nglobal int y = -7\nglobal int r[7]\nglobal int s[3]\n",
       "lo = -9223372036854775807\nlo -= 1\nr[0] = y % 3\nr[1] = y % -3\nr[2] = y % 0\n"
       "r[3] = y % -1\nr[4] = lo % -1\nr[5] = lo % 7\nr[6] = lo % 1\n"
       "IF y < 0\n  s[0] = lo % -2\n  s[1] = y % 5\n  s[2] = lo % 0\nIFEND\n",
       {{"1002", {-1, -1, 0, 0, 0, -1, 0}}, {"1003", {0, -2, 0}}},
       0},
      {"a LET in a clause giving way to its handler (its target now a real), the block closing",
       "global int x\nglobal int y\nglobal int depth = -1\n",
       "LOOP 4\n  IF sys_loop_pass == 3\n    DIMREAL y 0.5\n  IFEND\n"
       "  IF x < 100\n    y = x + 1\n    x += 2\n  ELSE\n    x = 0\n  IFEND\nLOOPEND\n"
       "TASKINFO VAR=depth BLOCKDEPTH=1\n",
       {{"1000", 8}, {"1001", 7.0}, {"1002", 0}},
       0},
      {"an ELSEIF that cannot decide (its variable now a real) reaches its handler inside the "
       "block",
       "global int x\nglobal int z = 2\nglobal int w\nglobal int v\n",
       "LOOP 4\n  IF sys_loop_pass == 2\n    DIMREAL z 2.5\n  IFEND\n"
       "  IF x == 100\n    x += 1\n  ELSEIF z > 1\n    w += 1\n  ELSE\n    v += 1\n  IFEND\n"
       "LOOPEND\n",
       {{"1002", 4}, {"1003", 0}},
       0},
      {"an element past the end in a clause's LET on a later pass",
       "global int a[4]\nglobal int k\nglobal int x\n",
       "LOOP 5\n  k = sys_loop_pass\n  IF k > 2\n    x += 1\n    a[k] = k\n  ELSE\n    x += 10\n"
       "  IFEND\nLOOPEND\n",
       {{"1002", 22}},
       107010},
      {"an element past the end in an ELSEIF condition on a later pass",
       "global int a[3]\nglobal int k\nglobal int x\n",
       "LOOP 5\n  k = sys_loop_pass\n  IF k == 1\n    x += 1\n  ELSEIF a[k] == 0\n    x += 10\n"
       "  IFEND\nLOOPEND\n",
       {{"1002", 11}},
       107010},
      {"a WHILE whose body's LET reads past the end on a later pass",
       "global int a[5] = 3\nglobal int i\nglobal int s\n",
       "WHILE i < 8\n  i += 1\n  s += a[i]\nWEND\n",
       {{"1001", 5}, {"1002", 12}},
       107010},
      {"a WHILE whose condition reads past the end on a later pass",
       "global int a[3]\nglobal int i\n",
       "WHILE a[i] < 100\n  i += 1\nWEND\n",
       {{"1001", 3}},
       107010},
      {"a WHILE whose body's LET gives way to its handler (its target now a real) goes on",
       "global int r\nglobal int i\n",
       "LOOP 2\n  i = 0\n  WHILE i < 4\n    i += 1\n    r = i * 2\n  WEND\n"
       "  IF sys_loop_pass == 1\n    DIMREAL r 0.5\n  IFEND\nLOOPEND\n",
       {{"1000", 8.0}, {"1001", 4}},
       0},
      {"WHILE loops nested in IF blocks and in each other",
       "global int i\nglobal int j\nglobal int s\n",
       "WHILE i < 3\n  i += 1\n  j = 0\n  IF i != 2\n    WHILE j < i\n      j += 1\n      s += i * "
       "j\n"
       "    WEND\n  IFEND\nWEND\n",
       {{"1002", 1 + 3 + 6 + 9}},
       0},
  };
  ExpectModesAgree(cases, "EXIT\n");
}

// The frames a block leaves on the task's block stack are visible after a jump to a label
// nested in blocks, which sets the depth without opening them: a fused block must leave them
// as IF, BRANCHEND and IFEND do, in each way it can end.
TEST(FusedBlocks, LeaveTheBlockFramesAsTheHandlersDo) {
  const ModeCase cases[] = {
      {"a block that took a clause and one that took none, after one run by its handler",
       "global str state\nglobal int x\nglobal int k\n",
       "IF x == 0\n  DIMINT k 0\nIFEND\n"
       "LOOP 3\n  IF x == 1\n    x += 5\n  ELSEIF x == 2\n    x += 1\n  ELSE\n    x += 1\n"
       "  IFEND\n  IF x > 100\n    k += 1\n  IFEND\nLOOPEND\nGOTO *deep\n",
       {{"1001", 7}},
       0},
      {"a WHILE that ended, and one whose body's LET gave way",
       "global str state\nglobal int i\nglobal int r\n",
       "WHILE i < 3\n  i += 1\nWEND\nDIMREAL r 0.5\nLOOP 2\n  i = 0\n  WHILE i < 2\n    r = i\n"
       "    i += 1\n  WEND\nLOOPEND\nGOTO *deep\n",
       {{"1001", 2}, {"1002", 1.0}},
       0},
  };
  ExpectModesAgree(cases,
                   "EXIT\nIF 1\n  IF 1\n    IF 1\n*deep\n      TASKINFO VAR=state STATE=1\n"
                   "      EXIT\n    IFEND\n  IFEND\nIFEND\nEXIT\n");
}

}  // namespace
}  // namespace corvane::e2e
