// The state text of a task: written by TASKINFO, read back by TASKSTART into another task that
// then goes on where the first one stood; damaged texts are rejected.
#include "taskcmds_support.h"

namespace corvane::taskcmds {
namespace {

using nlohmann::json;

TEST(TaskStateText, RestoresATaskInsideALoopInsideABlock) {
  GameRun run = RunMain(R"(
global int n
global int done
global str state
global int snap
global int depths[3] = -1
*SYSTEM_START
TASKSTART NAME="w" LABEL=*work
WAIT 3
TASKINFO NAME="w" VAR=state STATE=1
snap = n
WAIT 10
TASKSTART NAME="again" LABEL=*idle STATE=state
TASKINFO NAME="again" VAR=depths[0] BLOCKDEPTH=1
TASKINFO NAME="again" VAR=depths[1] LOOPDEPTH=1
TASKINFO NAME="again" VAR=depths[2] CALLDEPTH=1
WAIT 10
EXIT
*work
IF 1
  LOOP 5
    n += 1
    WAIT 1
  LOOPEND
IFEND
done += 1
TASKEND
*idle
done += 100
TASKEND
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  int snap = run.Var("1003").get<int>();
  EXPECT_GT(snap, 0);
  EXPECT_LT(snap, 5);
  // The restored task runs the passes that were left at the snapshot, then the rest of *work.
  EXPECT_EQ(run.Var("1000"), 5 + (5 - snap));
  EXPECT_EQ(run.Var("1001"), 2);
  EXPECT_EQ(run.Var("1004"), json({1, 1, 0}));
}

// The 1-based line of the first line of text that contains needle.
int LineOf(std::string_view text, std::string_view needle) {
  size_t at = text.find(needle);
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

TEST(TaskStateText, RestoresATaskInsideACallIntoAnotherScript) {
  const std::string main_script = R"(
global int m
global int after
global str state
global int snap
global int depth
global str names[2]
global int lines[4] = -1
*SYSTEM_START
TASKSTART NAME="w" LABEL=*work
WAIT 3
TASKINFO NAME="w" VAR=state STATE=1
TASKINFO NAME="w" VAR=depth CALLDEPTH=1
TASKINFO NAME="w" VAR=names[0] SCRIPTNAME=1
TASKINFO NAME="w" VAR=names[1] TOPSCRIPTNAME=1
TASKINFO NAME="w" VAR=lines[0] LINE=1
TASKINFO NAME="w" VAR=lines[1] TOPLINE=1
TASKINFO NAME="w" VAR=lines[2] TOPSCRIPTNO=1
TASKINFO VAR=lines[3] LINE=1
snap = m
WAIT 12
TASKSTART NAME="again" LABEL=*idle STATE=state
WAIT 12
EXIT
*work
IF 1
  GOSUB *sub
  after += 1
IFEND
TASKEND
*idle
after += 100
TASKEND
)";
  const std::string sub_script = R"(
*sub
LOOP 4
  m += 1
  WAIT 1
LOOPEND
RETURN
)";
  GameRun run = RunScripts({{"main.qvs", main_script}, {"sub.qvs", sub_script}});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  int snap = run.Var("1003").get<int>();
  EXPECT_GT(snap, 0);
  EXPECT_LT(snap, 4);
  EXPECT_EQ(run.Var("1000"), 4 + (4 - snap));
  EXPECT_EQ(run.Var("1001"), 2);  // both returned into main.qvs and went on after the GOSUB
  EXPECT_EQ(run.Var("1004"), 1);
  EXPECT_EQ(run.Var("1005"), json({"sub.qvs", "main.qvs"}));
  // Another task's line is that of its last executed instruction; the running task's is the
  // instruction being executed.
  EXPECT_EQ(run.Var("1006"), json({LineOf(sub_script, "WAIT 1"), LineOf(main_script, "GOSUB"), 0,
                                   LineOf(main_script, "VAR=lines[3]")}));
}

// Texts built by hand: the signature, then numbers as letters "a".."p".
std::string Letters(uint64_t value, int digits) {
  std::string out;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(char('a' + ((value >> shift) & 0xF)));
  }
  return out;
}
std::string B(uint64_t v) {
  return Letters(v, 2);
}
std::string W(uint64_t v) {
  return Letters(v, 8);
}
const std::string kSignature = "\x01\x02\x03\x04\x05\x06\x07\x08";

// No blocks, calls or loops; message 0; the given counter and script name.
std::string Tail(uint64_t pc, const std::string& name) {
  return W(0) + W(pc) + W(name.size()) + name;
}

// n empty frames of each stack, behind their depth.
std::string Blocks(int n) {
  std::string out = B(n);
  for (int i = 0; i < n; ++i) out += B(0) + W(0) + W(0);
  return out;
}
std::string Calls(int n) {
  std::string out = B(n);
  for (int i = 0; i < n; ++i) out += B(0) + B(0) + W(0) + W(0);
  return out;
}
std::string Loops(int n) {
  std::string out = B(n);
  for (int i = 0; i < n; ++i) out += B(0) + W(0) + W(0) + W(1) + W(1);
  return out;
}

TEST(TaskStateText, DamagedTextsAreRejected) {
  struct Case {
    const char* what;
    std::string text;
    int error;  // 0: accepted
  };
  const Case cases[] = {
      {"a minimal valid text", kSignature + B(0) + B(0) + B(0) + Tail(0, "main.qvs"), 0},
      {"script names ignore case", kSignature + B(0) + B(0) + B(0) + Tail(1, "MAIN.QVS"), 0},
      {"empty", "", 900000},
      {"wrong signature",
       "\x01\x02\x03\x04\x05\x06\x07\x09" + B(0) + B(0) + B(0) + Tail(0, "main.qvs"), 900000},
      {"truncated after the block depth", kSignature + B(0), 900000},
      {"truncated inside a number", kSignature + B(0) + B(0) + B(0) + W(0) + "aaa", 900000},
      {"a letter outside a..p", kSignature + "aq" + B(0) + B(0) + Tail(0, "main.qvs"), 900000},
      // A text argument holds at most 4095 bytes, so the deepest stacks are tried one at a time.
      {"127 blocks", kSignature + Blocks(127) + Calls(0) + Loops(0) + Tail(0, "main.qvs"), 0},
      {"63 calls and 63 loops",
       kSignature + Blocks(0) + Calls(63) + Loops(63) + Tail(0, "main.qvs"), 0},
      {"128 blocks", kSignature + Blocks(128) + Calls(0) + Loops(0) + Tail(0, "main.qvs"), 900000},
      {"64 calls", kSignature + Blocks(0) + Calls(64) + Loops(0) + Tail(0, "main.qvs"), 900000},
      {"64 loops", kSignature + Blocks(0) + Calls(0) + Loops(64) + Tail(0, "main.qvs"), 900000},
      {"a block frame with 64 saved loops",
       kSignature + B(1) + B(64) + W(0) + W(0) + B(0) + B(0) + Tail(0, "main.qvs"), 900000},
      {"a call frame returning to script 0x10000",
       kSignature + B(0) + B(1) + B(0) + B(0) + W(0) + W(0x10000) + B(0) + Tail(0, "main.qvs"),
       900000},
      {"a call frame returning to a script not in the list",
       kSignature + B(0) + B(1) + B(0) + B(0) + W(0) + W(7) + B(0) + Tail(0, "main.qvs"), 900000},
      {"a negative program counter",
       kSignature + B(0) + B(0) + B(0) + Tail(0x80000000u, "main.qvs"), 900000},
      {"a program counter past the script",
       kSignature + B(0) + B(0) + B(0) + Tail(100000, "main.qvs"), 900000},
      {"a name longer than the text",
       kSignature + B(0) + B(0) + B(0) + W(0) + W(0) + W(100) + "main.qvs", 900000},
      {"an unknown script", kSignature + B(0) + B(0) + B(0) + Tail(0, "nosuch.qvs"), 102130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = RunMain("global str state = \"" + c.text +
                          "\"\n*SYSTEM_START\nTASKSTART NAME=\"t\" LABEL=*idle STATE=state\n"
                          "EXIT\n*idle\nWAIT 1\n");
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.ErrorId(), c.error) << run.ErrorText();
    if (c.error == 102130) {
      EXPECT_NE(run.ErrorText().find("nosuch.qvs"), std::string::npos) << run.ErrorText();
    }
  }
}

}  // namespace
}  // namespace corvane::taskcmds
