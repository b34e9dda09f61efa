// Control-flow commands on in-memory programs: errors and depth limits, call frames with
// parameters and results, jumps by label, task end by RETURN, EXIT and ERRORMODE.
#include "runtime/run_control.h"
#include "script/vm/control_flow_support.h"
#include "vm_harness.h"

namespace corvane::vm::testing {
namespace {

using ControlFlow = VmTest;

using namespace flow;  // the command numbers

// IF with its condition and two raw records that the tests fill with instruction indexes.
InstructionDraft If(int64_t condition, uint32_t next, uint32_t end) {
  return {kIf, {Num(0, condition), Raw(1, next), Raw(2, end)}};
}
InstructionDraft Loop(int64_t count, uint32_t end) {
  return {kLoop, {Num(0, count), Raw(1, end)}};
}
// For the commands that take a single count, such as BLOCKBREAK 2.
InstructionDraft Counted(int command, int64_t n) {
  return {command, {Num(0, n)}};
}

// Descriptor of a call with i integer, r real and s string values.
uint16_t Counts(int i, int r, int s) {
  // Packs the counts into one word. Counts(3, 2, 1) is 3<<3 = 24, plus 2/4 = 0, plus (2%4)<<14 =
  // 32768, plus 1<<9 = 512, giving 33304. Counts(1, 0, 2) is 8 | 1024 = 1032.
  return uint16_t(i << 3 | (r / 4) | (r % 4) << 14 | s << 9);
}

TEST_F(ControlFlow, UnmatchedConstructsAndDepthLimitsStopTheRun) {
  struct Case {
    const char* what;
    std::vector<InstructionDraft> program;
    bool system_task;
    runtime::ErrorId error;
    const char* text;  // expected error text ("" to skip)
    int block_depth, loop_depth, call_depth;
  };
  // The expected depths are those left once the error stops the task. For example, the IF that
  // would be the 128th block fails, so block_depth stays at 127.
  const std::vector<Case> cases = {
      {"IFEND outside a block",
       {{kIfEnd, {}}},
       false,
       101300,
       "IFEND: IFEND without a matching IF.",
       0,
       0,
       0},
      {"ELSEIF outside a block",
       {{kElseIf, {Num(0, 0), Raw(1, 0)}}},
       false,
       101300,
       "ELSEIF: ELSEIF without a matching IF.",
       0,
       0,
       0},
      {"BRANCHEND outside a block",
       {{kBranchEnd, {}}},
       false,
       101300,
       "ELSEIF: ELSEIF without a matching IF.",
       0,
       0,
       0},
      {"LOOPEND outside a loop", {{kLoopEnd, {}}}, false, 108120, "", 0, 0, 0},
      {"BLOCKBREAK 2 in one block",
       {If(1, 0, 3), Counted(kBlockBreak, 2)},
       false,
       101300,
       "BLOCKBREAK: BLOCKBREAK without a matching IF.",
       1,
       0,
       0},
      {"BLOCKCONTINUE 3 in one block",
       {If(1, 0, 3), Counted(kBlockContinue, 3)},
       false,
       101300,
       "NOP: NOP without a matching IF.",
       1,
       0,
       0},
      {"LOOPBREAK 2 in one loop",
       {Loop(3, 3), Counted(kLoopBreak, 2)},
       false,
       101300,
       "LOOPBREAK: LOOPBREAK without a matching LOOP.",
       0,
       1,
       0},
      {"LOOPBREAK 100 in one loop",
       {Loop(3, 3), Counted(kLoopBreak, 100)},
       false,
       101300,
       "",
       0,
       1,
       0},
      {"LOOPCONTINUE 2 in one loop",
       {Loop(3, 3), Counted(kLoopContinue, 2)},
       false,
       101300,
       "LOOPCONTINUE: LOOPCONTINUE without a matching LOOP.",
       0,
       1,
       0},
      {"RETURN in the system task",
       {{kReturn, {}}},
       true,
       101300,
       "RETURN: RETURN without a matching GOSUB.",
       0,
       0,
       0},
      // Each repeats itself through a restart until the stack is full.
      {"128 blocks",
       {If(1, 0, 0), Restart()},
       false,
       101600,
       "IF: IF is nested too deeply (at most 128).",
       127,
       0,
       0},
      {"64 loops",
       {Loop(2, 0), Restart()},
       false,
       101600,
       "LOOP: LOOP is nested too deeply (at most 64).",
       0,
       63,
       0},
      {"64 calls",
       {{kGosub, {{0, TextExpr("again"), 0, 0, -1}}}},
       false,
       101600,
       "GOSUB: GOSUB is nested too deeply (at most 64).",
       0,
       0,
       63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ProgramBuilder b;
    for (const InstructionDraft& i : c.program) b.Add(i);
    // Placed after the program; the empty probe log at the end proves the error stopped the task
    // before reaching it.
    b.Add(YieldProbe(99));
    AddScript(1, b);
    // The label points at instruction 0 of script 1, so GOSUB "again" calls itself until the call
    // stack is full.
    AddLabel("again", 1, 0);
    ScriptTask* task = StartAt(c.system_task ? "SYSTEM" : "T", 1);
    // The task is switched on explicitly so that it runs in this frame.
    task->enabled = 1;
    // RunFrame returns true when the run is to end, which an error reported by a command does.
    EXPECT_TRUE(RunFrame());
    EXPECT_EQ(FirstErrorId(), c.error);
    // An empty expected text skips the text check.
    if (*c.text) {
      EXPECT_EQ(runtime::FirstError().text, c.text);
    }
    EXPECT_EQ(task->block_depth, c.block_depth);
    EXPECT_EQ(task->loop_depth, c.loop_depth);
    EXPECT_EQ(task->call_depth, c.call_depth);
    EXPECT_TRUE(ProbeLog::Get().entries.empty());
  }
}

// Copies of the frames a probe saw while the callee ran and after it returned.
struct FrameCapture {
  // Static copies because the probes are plain function pointers. Inside runs while the callee is
  // on the stack; After runs once RETURN has brought the task back to the caller.
  static inline CallFrame callee, caller;
  static inline int depth_inside = 0;
  static int8_t Inside() {
    ScriptTask* task = Exec().running_task;
    depth_inside = task->call_depth;
    // Parameters live in the frame at the current depth. The return address and call line sit in
    // the frame one below, which is the caller's.
    const CallFrame& f = task->Call(task->call_depth);
    callee.int_params[1] = f.int_params[1];
    callee.int_params[2] = f.int_params[2];
    callee.int_params[3] = f.int_params[3];
    callee.real_params[2] = f.real_params[2];
    callee.string_params[1] = f.string_params[1];
    callee.int_param_flags = f.int_param_flags;
    callee.real_param_flags = f.real_param_flags;
    callee.string_param_flags = f.string_param_flags;
    callee.return_pc = task->Call(task->call_depth - 1).return_pc;
    callee.call_line = task->Call(task->call_depth - 1).call_line;
    return 0;
  }
  // Reads the results that RETURN left in the caller's frame at depth 0.
  static int8_t After() {
    ScriptTask* task = Exec().running_task;
    const CallFrame& f = task->Call(task->call_depth);
    caller.int_results[1] = f.int_results[1];
    caller.int_results[2] = f.int_results[2];
    caller.string_results[2] = f.string_results[2];
    caller.int_result_flags = f.int_result_flags;
    caller.string_result_flags = f.string_result_flags;
    return 1;
  }
};

TEST_F(ControlFlow, GosubPassesParametersAndReturnGivesResults) {
  for (bool resolved : {false, true}) {
    SCOPED_TRACE(resolved ? "label resolved at load" : "label looked up by name");
    TearDown();
    SetUp();
    AddLabel("unused", 2, 0);  // index 0 would read as unresolved
    // AddLabel returns the label's index, 1 here because "unused" took index 0.
    int32_t sub = AddLabel("sub", 2, 1);
    ProgramBuilder main;
    ArgDraft label = Str(0, "sub");
    label.selector = 0;  // the loader clears bytes 2..3 of every GOSUB label record
    main.Add(
        {kGosub, {label, Num(1, 10), Num(3, 30), Real(18, 2.5), Str(33, "abc")}, Counts(3, 2, 1)});
    main.Add({0, {}, 0, FrameCapture::After});
    AddScript(1, main);
    if (resolved) {
      // Bytes 2..3 of the label record; the name no longer matters.
      scripts_.programs[1]->arg_record_store[0][0].set_gosub_label(uint16_t(sub));
      scripts_.labels[size_t(sub)].name = "renamed";
    }
    ProgramBuilder callee;
    callee.Add(Probe(0));
    callee.Add({0, {}, 0, FrameCapture::Inside});
    // RETURN's records land one position higher than GOSUB's: id 0 gives int result 1 and id 33
    // gives string result 2. Counts(1, 0, 2) sets the result counts.
    callee.Add({kReturn, {Num(0, 7), Str(33, "r")}, Counts(1, 0, 2)});
    AddScript(2, callee);
    ScriptTask* task = StartAt("T", 1);
    RunFrame();
    ASSERT_FALSE(runtime::AnyErrorReported()) << runtime::FirstError().text;

    const CallFrame& in = FrameCapture::callee;
    EXPECT_EQ(FrameCapture::depth_inside, 1);
    EXPECT_EQ(in.int_params[1], 10);
    // Id 2 was never passed, so its value is 0 and its given flag is 0.
    EXPECT_EQ(in.int_params[2], 0);
    EXPECT_EQ(in.int_params[3], 30);
    EXPECT_EQ(in.real_params[2], 2.5);
    EXPECT_EQ(in.string_params[1], "abc");
    EXPECT_EQ(in.int_param_flags.count, 3);
    EXPECT_EQ(in.real_param_flags.count, 2);
    EXPECT_EQ(in.string_param_flags.count, 1);
    EXPECT_EQ(std::vector<int>(in.int_param_flags.given + 1, in.int_param_flags.given + 4),
              (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(in.real_param_flags.given[2], 1);
    EXPECT_EQ(in.string_param_flags.given[1], 1);
    // The return address is instruction 1 of script 1, the After probe just past the GOSUB.
    EXPECT_EQ(in.return_pc, 1);
    EXPECT_EQ(in.call_line, 1);

    const CallFrame& out = FrameCapture::caller;
    EXPECT_EQ(out.int_results[1], 7);
    EXPECT_EQ(out.string_results[2], "r");
    EXPECT_EQ(out.int_result_flags.count, 1);
    EXPECT_EQ(out.string_result_flags.count, 2);
    EXPECT_EQ(out.int_result_flags.given[1], 1);
    EXPECT_EQ(out.int_result_flags.given[2], 0);
    EXPECT_EQ(out.string_result_flags.given[2], 1);
    // After RETURN the task is back at depth 0 in script 1.
    EXPECT_EQ(task->call_depth, 0);
    EXPECT_EQ(task->script_number, 1);
  }
}

TEST_F(ControlFlow, GotoByResolvedAndRunTimeLabels) {
  struct Case {
    const char* what;
    ArgDraft label;
    int call_depth;  // GOTO issued inside a call of this depth
    runtime::ErrorId error;
    int block_depth, loop_depth;
  };
  // Raw values at or above the bias name a label index directly, so this one is label 1, "there".
  const uint32_t resolved = script::kResolvedLabelBias + 1;
  const Case cases[] = {
      {"resolved at load", Raw(0, resolved), 0, 0, 1, 2},
      {"looked up when run", Str(0, "there"), 0, 0, 1, 2},
      {"inside a call: depths count from the caller", Raw(0, resolved), 1, 0, 1 + 3, 2 + 4},
      {"unknown label", Str(0, "nowhere"), 0, 108180, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddLabel("unused", 1, 0);
    // Script 2, instruction 1, block depth 1 and loop depth 2. The jump lands on YieldProbe(2) and
    // sets these depths.
    AddLabel("there", 2, 1, 1, 2);
    ProgramBuilder from;
    from.Add({kGoto, {c.label}});
    AddScript(1, from);
    ProgramBuilder to;
    to.Add(YieldProbe(1));
    to.Add(YieldProbe(2));
    AddScript(2, to);
    ScriptTask* task = StartAt("T", 1);
    // The test fakes an active call: the caller's frame 0 saved depths 3 and 4. The label's depths
    // are added to these, so the task ends at 1+3 and 2+4.
    task->call_depth = int8_t(c.call_depth);
    if (c.call_depth) {
      task->Call(0).saved_block_depth = 3;
      task->Call(0).saved_loop_depth = 4;
    }
    RunFrame();
    EXPECT_EQ(FirstErrorId(), c.error);
    if (c.error) {
      // The error text names the unknown label.
      EXPECT_NE(runtime::FirstError().text.find("nowhere"), std::string::npos);
      continue;
    }
    EXPECT_EQ(ProbeLog::Get().Tags(), std::vector<uint32_t>{2});
    EXPECT_EQ(task->script_number, 2);
    EXPECT_EQ(task->block_depth, c.block_depth);
    EXPECT_EQ(task->loop_depth, c.loop_depth);
    EXPECT_EQ(task->call_depth, c.call_depth);  // only RETURN lowers it
  }
}

TEST_F(ControlFlow, LabelsDeeperThanTheStacksAreRejected) {
  struct Case {
    uint8_t block_depth, loop_depth;
    bool by_goto;
  };
  // Every case is past a limit, since block depth 128 and loop depth 64 are both rejected. The
  // error leaves the task's depths untouched.
  for (Case c : {Case{200, 0, false}, Case{0, 64, false}, Case{128, 0, true}, Case{0, 255, true}}) {
    SCOPED_TRACE(::testing::Message() << int(c.block_depth) << "/" << int(c.loop_depth)
                                      << (c.by_goto ? " GOTO" : " start"));
    TearDown();
    SetUp();
    int32_t deep = AddLabel("deep", 1, 0, c.block_depth, c.loop_depth);
    ProgramBuilder b;
    b.Add({kGoto, {Raw(0, script::kResolvedLabelBias + uint32_t(deep))}});
    AddScript(1, b);
    ScriptTask* task = StartAt("T", 1);
    if (c.by_goto) {
      RunFrame();
    } else {
      // Jumping directly reports failure by returning false, without running a frame.
      EXPECT_FALSE(JumpToLabel(task, deep));
    }
    EXPECT_EQ(FirstErrorId(), 101600);
    EXPECT_EQ(task->block_depth, 0);
    EXPECT_EQ(task->loop_depth, 0);
  }
}

TEST_F(ControlFlow, ReturnAtDepthZeroEndsAnOrdinaryTask) {
  ProgramBuilder b;
  b.Add(Probe(1));
  b.Add({kReturn, {}});
  b.Add(Probe(2));
  AddScript(1, b);
  StartAt("T", 1);
  // RETURN at depth 0 removes the task without ending the run, so RunFrame returns false and
  // Probe(2) never runs.
  EXPECT_FALSE(RunFrame());
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(ProbeLog::Get().Tags(), std::vector<uint32_t>{1});
  EXPECT_EQ(Node("T"), nullptr);
}

TEST_F(ControlFlow, ExitEndsTheRunAndMayAskForARestart) {
  for (int64_t restart : {0, 1, 256}) {
    SCOPED_TRACE(restart);
    TearDown();
    SetUp();
    // The restart request is held outside the fixture, so it is reset before each case and again
    // after the last.
    runtime::ResetRunControl();
    ProgramBuilder b;
    b.Add({kExit, {Num(0, restart)}});
    b.Add(Probe(1));
    AddScript(1, b);
    StartAt("T", 1);
    EXPECT_TRUE(RunFrame());
    EXPECT_FALSE(runtime::AnyErrorReported());
    EXPECT_TRUE(ProbeLog::Get().entries.empty());
    // 256 has a low byte of 0 and asks for nothing, like 0.
    EXPECT_EQ(runtime::RestartRequested(), restart == 1);  // the low byte counts
  }
  runtime::ResetRunControl();
}

TEST_F(ControlFlow, ErrorModeSetsTheSwitchesOfTheCommandsItNames) {
  ProgramBuilder b;
  // Argument ids are offset by two from the command numbers: id 3 sets command 1 and id 99 sets
  // command 97.
  b.Add({kErrorMode, {Num(3, 0), Num(99, 5)}});  // CMD1 (CG) off, CMD97 = 5
  AddScript(1, b);
  StartAt("T", 1);
  RunFrame();
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(CommandErrorSwitch(1), 0);
  EXPECT_EQ(CommandErrorSwitch(97), 5);
  // Commands ERRORMODE did not name keep the value 1.
  EXPECT_EQ(CommandErrorSwitch(2), 1);
}

}  // namespace
}  // namespace corvane::vm::testing
