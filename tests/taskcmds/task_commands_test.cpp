// Scripts that start, re-order, end and inspect their own tasks, run headless.
#include "taskcmds_support.h"

namespace corvane::taskcmds {
namespace {

using nlohmann::json;

// The k slots start at -1, so the 0 read for the missing task "nobody" is a real answer and not a
// slot left unwritten. Task "b" is started without ORDER and reads 1.
TEST(TaskCommandScripts, OrderKeysFollowTheirOperators) {
  GameRun run = RunMain(R"(
global int k[9] = -1
*SYSTEM_START
TASKSTART NAME="a" LABEL=*idle ORDER=50
TASKINFO NAME="a" VAR=k[0] ORDER=1
TASKSTART NAME="a" ORDER+=5
TASKINFO NAME="a" VAR=k[1] ORDER=1
TASKSTART NAME="a" ORDER-=100
TASKINFO NAME="a" VAR=k[2] ORDER=1
TASKSTART NAME="a" ORDER=7
TASKSTART NAME="a" ORDER/=0
TASKINFO NAME="a" VAR=k[3] ORDER=1
TASKSTART NAME="a" ORDER*=-3
TASKINFO NAME="a" VAR=k[4] ORDER=1
TASKSTART NAME="b" LABEL=*idle
TASKINFO NAME="b" VAR=k[5] ORDER=1
TASKSTART NAME="c" LABEL=*idle ORDER=60 NOW=1
TASKINFO NAME="c" VAR=k[6] ORDER=1
TASKINFO NAME="nobody" VAR=k[7] ORDER=1
TASKINFO VAR=k[8] ORDER=1
EXIT
*idle
WAIT 1
)");
  // Assembly is checked first, so the error id and the dump are only read from a script that was
  // actually run.
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // 50; +5; -100 leaves 1; /0 keeps 7; *-3 leaves 1; no key: 1; the immediate start does not
  // apply the key; a missing task reads 0; the running task SYSTEM has 100.
  EXPECT_EQ(run.Var("1000"), json({50, 55, 1, 7, 1, 1, 1, 0, 100}));
}

// nx and ny are globals that each task raises once per pass. The "|" markers written by the system
// task split the log into one frame's passes, so the expected text gives both the order and the
// count of passes per frame.
TEST(TaskCommandScripts, ANewKeyMovesATaskInTheRunOrderWithoutRestartingIt) {
  GameRun run = RunMain(R"(
global str log
global int nx
global int ny
*SYSTEM_START
TASKSTART NAME="x" LABEL=*x ORDER=10
TASKSTART NAME="y" LABEL=*y ORDER=20
WAIT 2
log = ""
WAIT 1
log += "|"
TASKSTART NAME="x" ORDER=30
WAIT 1
log += "|"
EXIT
*x
LOOP
  log += "x" + str(nx)
  nx += 1
  WAIT 1
LOOPEND
*y
LOOP
  log += "y" + str(ny)
  ny += 1
  WAIT 1
LOOPEND
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // Higher keys run first: y before x, then x (now 30) before y, its count going on.
  EXPECT_EQ(run.Var("1000"), "y1x2|x3y2|");
}

// The keys 10, 50 and 90 are all below the system task's 100, so a normal pass runs high, mid,
// low. The log is cleared after two frames so that only the passes after the NOW=1 start are
// counted, and final copies it one frame later.
TEST(TaskCommandScripts, ImmediateStartRerunsFromTheResumeKeyDown) {
  GameRun run = RunMain(R"(
global str log
global str final
*SYSTEM_START
TASKSTART NAME="low" LABEL=*low ORDER=10
TASKSTART NAME="mid" LABEL=*mid ORDER=50
TASKSTART NAME="high" LABEL=*high ORDER=90
WAIT 2
log = ""
TASKSTART NAME="mid" ORDER=50 NOW=1
WAIT 1
final = log
EXIT
*low
LOOP
  log += "l"
  WAIT 1
LOOPEND
*mid
LOOP
  log += "m"
  WAIT 1
LOOPEND
*high
LOOP
  log += "h"
  WAIT 1
LOOPEND
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The pass goes on (h, m, l), then the tree is walked again from key 50 down: the system
  // task and "high" are skipped, "mid" and "low" run again.
  EXPECT_EQ(run.Var("1001"), "hmlml");
}

// snapshot takes v just after victim is ended. If victim made any further pass, v would differ and
// a would be set to -100.
TEST(TaskCommandScripts, TasksEndThemselvesAndOthers) {
  GameRun run = RunMain(R"(
global int snapshot
global int a
global int v
global int seen[4] = -1
*SYSTEM_START
TASKSTART NAME="self" LABEL=*self
TASKSTART NAME="byname" LABEL=*byname
TASKSTART NAME="victim" LABEL=*victim
WAIT 2
TASKEND NAME="victim"
snapshot = v
WAIT 3
TASKINFO NAME="self" VAR=seen[0] EXIST=1
TASKINFO NAME="byname" VAR=seen[1] EXIST=1
TASKINFO NAME="victim" VAR=seen[2] EXIST=1
TASKINFO NAME="SYSTEM" VAR=seen[3] EXIST=1
IF v != snapshot
  a = -100
IFEND
EXIT
*self
a += 1
TASKEND
a += 10
*byname
a += 1
TASKEND NAME="byname"
a += 10
*victim
LOOP
  v += 1
  WAIT 1
LOOPEND
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1001"), 2);  // a: each ending task stopped at its TASKEND
  // EXIST reads 0 for the three ended tasks and 1 for the running system task.
  EXPECT_EQ(run.Var("1003"), json({0, 0, 0, 1}));
}

// Scripts are counted from 1 in the order given to RunScripts. INDEX=9 is past both scripts and
// writes an empty name over the "x". VALUE=1 and a SCRIPTINFO with no selector both write 0 over
// the -1 start values.
TEST(TaskCommandScripts, ScriptListFacts) {
  GameRun run = RunScripts({{"main.qvs", R"(
global int count
global str names[3]
global int value = -1
global int nothing = -1
*SYSTEM_START
SCRIPTINFO VAR=count COUNT=1
SCRIPTINFO VAR=names[0] NAME=1 INDEX=1
SCRIPTINFO VAR=names[1] NAME=1 INDEX=2
names[2] = "x"
SCRIPTINFO VAR=names[2] NAME=1 INDEX=9
SCRIPTINFO VAR=value VALUE=1 INDEX=1
SCRIPTINFO VAR=nothing
EXIT
)"},
                            {"sub.qvs", "*unused\nWAIT 1\n"}});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1000"), 2);
  EXPECT_EQ(run.Var("1001"), json({"main.qvs", "sub.qvs", ""}));
  EXPECT_EQ(run.Var("1002"), 0);
  EXPECT_EQ(run.Var("1003"), 0);
}

// Each case gives the body, the error number expected and a piece of text the error must contain.
// LABEL=where takes its label from the string variable, so that error names "nowhere".
TEST(TaskCommandScripts, ErrorsStopTheRun) {
  const e2e::ErrorCase cases[] = {
      {"the system task ending itself", "TASKEND\n", 101420, "TASKEND"},
      {"the system task ended by name", "TASKEND NAME=\"SYSTEM\"\n", 101420, "TASKEND"},
      {"ending a missing task", "TASKEND NAME=\"ghost\"\n", 101400, "ghost"},
      {"ending a group", "TASKEND NAME=\"grp/\"\n", 101293, "grp/"},
      {"starting a group", "TASKSTART NAME=\"grp/\" LABEL=*idle\n", 101293, "TASKSTART"},
      {"a new key for a missing task", "TASKSTART NAME=\"ghost\" ORDER=5\n", 101400, "ghost"},
      {"an unknown start label", "TASKSTART NAME=\"t\" LABEL=where\n", 108180, "nowhere"},
      {"a task in a missing group", "TASKSTART NAME=\"g/t\" LABEL=*idle\n", 100230, ""},
  };
  for (const e2e::ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The *idle label after EXIT gives the LABEL=*idle cases a real target, so those bodies fail
    // only for the reason the case names.
    GameRun run = RunMain(std::string("global str where = \"nowhere\"\n*SYSTEM_START\n") + c.body +
                          "EXIT\n*idle\nWAIT 1\n");
    e2e::ExpectStoppedWith(run, c);
  }
}

}  // namespace
}  // namespace corvane::taskcmds
