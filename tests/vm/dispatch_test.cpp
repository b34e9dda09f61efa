// The task runner: run order, waits, run switches, unbound slots, the pause gate and the
// developer break-out.
#include <fstream>
#include <set>

#include "script/vm/unavailable_commands.h"
#include "vm_harness.h"

namespace corvane::vm::testing {
namespace {

using Dispatch = VmTest;

// Yields its tag once a frame, then restarts from instruction 0, so the task logs one tag per
// frame.
ProgramBuilder OneYield(uint32_t tag) {
  ProgramBuilder b;
  b.Add(YieldProbe(tag));
  b.Add(Restart());
  return b;
}

TEST_F(Dispatch, ChildrenRunFromLastToFirstAndLaterEqualKeysFirst) {
  AddScript(1, OneYield(1));
  AddScript(2, OneYield(2));
  AddScript(3, OneYield(3));
  AddScript(4, OneYield(4));
  StartAt("A", 1, 100);
  // Higher keys run first: C (200), then group G (150) with its child D, then B and A. The group's
  // children run at the group's place in that order.
  StartAt("B", 2, 100);  // same key as A, inserted later: runs before A
  StartAt("C", 3, 200);
  ASSERT_NE(CreateTask("G", true, 150), nullptr);
  StartAt("G/D", 4, 0);
  RunFrames(2);
  EXPECT_EQ(ProbeLog::Get().Tags(), (std::vector<uint32_t>{3, 4, 2, 1, 3, 4, 2, 1}));
  EXPECT_FALSE(runtime::AnyErrorReported());
}

// What an immediate task start asks of the runner: the new task (key 250) and every task after
// it in run order run again in the same frame.
int8_t StartTaskImmediately() {
  // Static so that only the first call creates task N; B's later runs only log.
  static bool started = false;
  ProbeHandler();
  if (!started) {
    started = true;
    ObjectNode* node = CreateTask("N", false, 250);
    EXPECT_TRUE(SwitchScript(TaskOf(node), 4));
    // Asks the runner to go back to key 250 in this frame. Frame 1 thus logs 1, 2, 3 and then N's
    // 4 with B's 2 and C's 3 again; frame 2 runs A, N, B and C in key order.
    Exec().rerun_request = 1;
    Exec().resume_key = 250;
  }
  return 1;
}

TEST_F(Dispatch, ImmediateStartRunsTheNewTaskAndThoseAfterItAgain) {
  AddScript(1, OneYield(1));
  ProgramBuilder b;
  b.Add({0, {Raw(0, 2)}, 0, StartTaskImmediately});
  b.Add(Restart());
  AddScript(2, b);
  AddScript(3, OneYield(3));
  AddScript(4, OneYield(4));
  StartAt("A", 1, 300);
  StartAt("B", 2, 200);
  StartAt("C", 3, 100);
  RunFrames(2);
  EXPECT_EQ(ProbeLog::Get().Tags(), (std::vector<uint32_t>{1, 2, 3, 4, 2, 3, 1, 4, 2, 3}));
  // The runner clears the resume key once the rerun is done.
  EXPECT_EQ(Exec().resume_key, 0);
}

TEST_F(Dispatch, WaitsInFramesAndMilliseconds) {
  struct Case {
    int64_t frames, ms;
    int64_t frames_later;  // when the instruction after WAIT runs, relative to WAIT's frame
  };
  const Case cases[] = {
      {1, 0, 1},  {3, 0, 3}, {0, 0, 0},
      {0, 50, 4},  // frames start at 0, 16, 32, 48, 64 ms: the first at or past 50 is the 4th next
      {0, 16, 1},  // exactly due on the next frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frames " << c.frames << " ms " << c.ms);
    TearDown();
    SetUp();
    ProgramBuilder b;
    b.Add(Probe(1));
    // Command 104 takes a frame count and a millisecond count. With both 0 the next instruction
    // runs in the same frame.
    b.Add({104, {Num(0, c.frames), Num(1, c.ms)}});
    b.Add(Probe(2));
    b.Add(YieldProbe(3));
    AddScript(1, b);
    StartAt("T", 1);
    // Eight frames cover the longest wait, four frames for 50 ms.
    RunFrames(8);
    const auto& log = ProbeLog::Get().entries;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1].tag, 2u);
    EXPECT_EQ(log[1].frame - log[0].frame, c.frames_later);
    EXPECT_FALSE(runtime::AnyErrorReported());
  }
}

TEST_F(Dispatch, DisabledGroupStopsItsTasksUntilEnabledAgain) {
  AddScript(1, OneYield(1));
  ObjectNode* group = CreateTask("G", true, 100);
  ASSERT_NE(group, nullptr);
  StartAt("G/T", 1);
  // The first frame logs at frame 1. Frames 2 and 3 are disabled and frame 4 has active off, so
  // the next log is at frame 5.
  RunFrames(1);
  TaskOf(group)->enabled = 0;
  RunFrames(2);
  TaskOf(group)->enabled = 1;
  TaskOf(group)->active = 0;  // the second switch stops it as well
  RunFrames(1);
  TaskOf(group)->active = 1;
  RunFrames(1);
  const auto& log = ProbeLog::Get().entries;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].frame, 1);
  EXPECT_EQ(log[1].frame, 5);
}

TEST_F(Dispatch, CommandSlotsReportUnboundAndNotYetAvailableCommands) {
  struct Case {
    int command;
    runtime::ErrorId error;  // 0: runs without error
  };
  // Each error case stops the run after Probe(1), before Probe(2). Commands 0, 51 and 15 run
  // through all three probes.
  const Case cases[] = {{16, 900050}, {59, 900050}, {85, 900050}, {120, 900050}, {12, 900090},
                        {71, 900090}, {70, 900090}, {0, 0},       {51, 0},       {15, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    ProgramBuilder b;
    b.Add(Probe(1));
    b.Add({c.command, {}});
    b.Add(Probe(2));
    b.Add(YieldProbe(3));
    AddScript(1, b);
    StartAt("T", 1);
    bool quit = RunFrame();
    EXPECT_EQ(FirstErrorId(), c.error);
    EXPECT_EQ(quit, c.error != 0);
    EXPECT_EQ(ProbeLog::Get().Tags().size(), c.error ? 1u : 3u);
    // Only the not-yet-available error is checked for the command's catalog name in its text.
    if (c.error == kCommandNotAvailable) {
      EXPECT_NE(runtime::FirstError().text.find(script::CommandName(c.command)), std::string::npos);
    }
  }
}

TEST_F(Dispatch, EveryNamedCommandIsBound) {
  // Slot 16 reports the unbound error in the case list above, so its handler stands for every
  // unbound slot. A slot must differ from it exactly when its catalog entry has a name.
  CommandHandler unbound = CommandTable()[16];
  for (int n = 0; n < kCommandCount; ++n) {
    bool named = script::CommandCatalog()[size_t(n)].name[0] != '\0';
    EXPECT_EQ(CommandTable()[n] != unbound, named) << "slot " << n;
  }
}

std::set<std::string> NotYetAvailableCommands() {
  std::set<std::string> names;
  for (const script::CommandIdName& command : script::kCommandIds) {
    // Collects, by name, each command id that CommandAvailable turns down.
    if (!CommandAvailable(command.id)) names.insert(std::string(command.name));
  }
  return names;
}

TEST_F(Dispatch, ReadmeListsExactlyTheCommandsNotYetAvailable) {
  std::ifstream readme(CORVANE_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  std::string line;
  bool in_section = false;
  std::set<std::string> listed;
  while (std::getline(readme, line)) {
    // Every level-two heading resets the flag, so only rows under this one heading count.
    if (line.rfind("## ", 0) == 0) in_section = line == "## Commands not yet available";
    if (!in_section || line.rfind("| ", 0) != 0) continue;
    // Rows are "| subsystem | `NAME`, `NAME` |"; the names are in backticks.
    for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
      size_t close = line.find('`', open + 1);
      listed.insert(line.substr(open + 1, close - open - 1));
      open = close + 1;
    }
  }
  // The sets must be equal, so a name missing from either side fails the test.
  EXPECT_EQ(listed, NotYetAvailableCommands());
}

TEST_F(Dispatch, SystemTaskRunningPastItsLastInstructionEndsTheRun) {
  ProgramBuilder b;
  b.Add(Probe(1));
  AddScript(1, b);
  // Its program has a single Probe and no EXIT, so the SYSTEM task runs past the end of its
  // program.
  ScriptTask* system = StartAt("SYSTEM", 1);
  system->enabled = 1;
  StartAt("T", 1, 200);  // runs first; an ordinary task just ends
  // An ordinary task running off its end is removed, while the SYSTEM task doing so ends the run.
  EXPECT_TRUE(RunFrame());
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(Node("T"), nullptr);
}

TEST_F(Dispatch, ScriptErrorsNameTheRunningScriptAndLine) {
  ProgramBuilder b;
  b.Add(Probe(1));
  b.Add(Probe(2));
  b.Add({48, {}});  // IFEND without IF, instruction 2 on line 3
  AddScript(7, b, "events.qvs");
  StartAt("T", 7);
  // The provider reads the running task's script name and maps the current instruction to its
  // source line.
  runtime::SetScriptPositionProvider([](runtime::ScriptPosition* out) {
    const ScriptTask* task = Exec().running_task;
    if (!task) return false;
    out->script_name = std::string(Scripts().script_name(task->script_number));
    out->line = task->line_numbers[Exec().current_pc];
    return true;
  });
  RunFrame();
  // Cleared so that later tests in the process see no provider.
  runtime::SetScriptPositionProvider(nullptr);
  EXPECT_EQ(FirstErrorId(), 101300);
  EXPECT_EQ(runtime::LastErrorPosition().script_name, "events.qvs");
  EXPECT_EQ(runtime::LastErrorPosition().line, 3);
}

// --- Pause gate -----------------------------------------------------------------------------

struct PumpScript {
  static inline int calls = 0;
  static inline int activate_after = 0;
  static inline bool running = true;
  static inline platform::HeadlessPlatform* os = nullptr;
  static inline uint32_t paused_ms = 0;
  // Counts calls and makes the window active on call number activate_after. Returning false tells
  // the gate to give up waiting.
  static bool Pump() {
    if (++calls == activate_after) os->settings().main_window_active = true;
    return running;
  }
  static void PauseEnded(uint32_t ms) { paused_ms = ms; }
};

// With the window inactive and running while inactive switched off, the instruction waits inside
// the gate. In the first case the window turns active on the third pump and the instruction runs;
// in the second, the first pump returns false and the instruction never runs.
TEST_F(Dispatch, PauseGateBlocksInsideTheInstructionWhileTheWindowIsInactive) {
  struct Case {
    bool pump_running;
    bool runs;  // the instruction behind the gate ran
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.pump_running);
    TearDown();
    SetUp();
    PumpScript::calls = 0;
    PumpScript::activate_after = 3;
    PumpScript::running = c.pump_running;
    PumpScript::os = &headless_;
    PumpScript::paused_ms = 0;
    SetEventPump(PumpScript::Pump);
    SetPauseEndListener(PumpScript::PauseEnded);
    SetRunWhileInactive(false);
    headless_.settings().main_window_active = false;
    ProgramBuilder b;
    b.Add(YieldProbe(1));
    AddScript(1, b);
    StartAt("T", 1);
    RunFrame();
    EXPECT_EQ(ProbeLog::Get().Tags().size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_EQ(PumpScript::calls, 3);
      EXPECT_EQ(PumpScript::paused_ms, 30u);  // a 10 ms sleep after each pump
      EXPECT_FALSE(Paused());
    } else {
      EXPECT_EQ(PumpScript::calls, 1);
    }
  }
}

TEST_F(Dispatch, RunningWhileInactiveNeverPauses) {
  // SetRunWhileInactive(false) is never called here, so an inactive window does not stop the
  // instruction.
  headless_.settings().main_window_active = false;
  ProgramBuilder b;
  b.Add(YieldProbe(1));
  AddScript(1, b);
  StartAt("T", 1);
  RunFrame();
  EXPECT_FALSE(Paused());
  EXPECT_EQ(ProbeLog::Get().Tags().size(), 1u);
}

// --- Developer break-out --------------------------------------------------------------------

struct MouseWalker {
  static inline platform::HeadlessPlatform* os = nullptr;
  static inline int corners = 4;
  static inline int calls = 0;
  static inline int limit = 0;
  // Visits one corner per 1024 instructions, then gives up after `limit` instructions.
  static int8_t Step() {
    // The four corner positions visited in order. After them, or after fewer when corners is below
    // 4, the mouse rests at an inner point.
    const platform::Point points[] = {{0, 0}, {3, 1079}, {1919, 8}, {1911, 1071}};
    // calls 0..1023 use corner 0, calls 1024..2047 use corner 1, and so on.
    int i = calls++ / 1024;
    os->SetMouse(i < corners ? points[i] : platform::Point{900, 500});
    // Returning 1 ends the frame once the limit is reached. Otherwise pc goes back to 0 and the
    // same instruction runs again, so each call counts as one instruction.
    if (calls >= limit) return 1;
    Exec().running_task->pc = 0;
    return 0;
  }
};

TEST_F(Dispatch, DeveloperBreakOutAsksOnceTheMouseVisitedAllFourCorners) {
  struct Case {
    int corners;
    bool yes;
    bool asked, quit;
  };
  const Case cases[] = {{4, true, true, true}, {4, false, true, false}, {3, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.corners << " corners, yes " << c.yes);
    TearDown();
    SetUp();
    headless_.ClearDialogs();
    headless_.settings().positive_answers = c.yes;
    SetDeveloperBreakOut(true);
    MouseWalker::os = &headless_;
    MouseWalker::corners = c.corners;
    MouseWalker::calls = 0;
    // The limit is twice the 4 * 1024 steps the corners take, so a run that is not stopped ends
    // well after the last corner.
    MouseWalker::limit = 8 * 1024;
    ProgramBuilder b;
    b.Add({0, {}, 0, MouseWalker::Step});
    AddScript(1, b);
    StartAt("T", 1);
    EXPECT_EQ(RunFrame(), c.quit);
    bool asked = false;
    for (const std::string& d : headless_.dialogs()) {
      // Dialog captions are stored in the platform's CP932 encoding, so the prefix is converted
      // before comparing.
      asked |= d.rfind(Sjis("[デバッグ機能]"), 0) == 0;
    }
    EXPECT_EQ(asked, c.asked);
    // A yes answer ends the run after 4 * 1024 steps, once the fourth corner has been visited. A
    // no answer, or a walk with only three corners, runs to the limit.
    EXPECT_EQ(MouseWalker::calls, c.quit ? 4 * 1024 : 8 * 1024);
  }
}

}  // namespace
}  // namespace corvane::vm::testing
