// Start-up, the frame step, the main loop and shutdown, run in-process on the headless backend
// with fake subsystems that record what they are asked to do.
#include "engine/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/frame_buffer.h"
#include "engine/frame_pacing.h"
#include "engine/frame_step.h"
#include "engine/program.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "runtime/system_facts.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"

namespace corvane::engine {
namespace {

// What the fake subsystems do and what they saw. Function pointers carry no context, so the
// fakes share this one record.
struct Fake {
  // Startup trace lines (through the trace sink) and hook calls share this vector, giving one
  // ordered record of both.
  std::vector<std::string> log;  // trace lines and hook calls in order
  script::GameConfig config;
  // Value returned by the load-configuration hook; a negative value makes start-up fail.
  int configuration_result = 0;
  // Counts calls of the per-frame script hook; it also tells which pass is the first.
  int passes = 0;
  int quit_at_pass = -1;      // the passes of that frame ask to quit
  uint32_t pass_work_ms = 0;  // virtual time each frame's scripts take
  bool restart_at_quit = false;
  int framerate_at_pass = -1;  // FRAMERATE 30 runs in that frame
  platform::HeadlessPlatform* platform = nullptr;
  bool window_visible_at_first_pass = false;
  platform::Size window_size_at_first_pass;
};
// Set in SetUp and cleared in TearDown; every hook and the trace sink read the record through it.
Fake* g_fake = nullptr;

void Log(const char* text) {
  g_fake->log.push_back(text);
}

// Hooks in the order EngineHooks declares them; each logs its call and returns 0 unless a Fake
// field says otherwise.
const EngineHooks kFakeHooks = {
    [](const std::string&) { Log("hook: set game folder"); },
    [] { return Log("hook: load build words"), 0; },
    [] { return Log("hook: load configuration"), g_fake->configuration_result; },
    []() -> const script::GameConfig& { return g_fake->config; },
    [] { return Log("hook: create task tree"), 0; },
    [] { return Log("hook: load script files"), 0; },
    [] { return Log("hook: start system task"), 0; },
    [] {
      // The per-frame script pass. On the first pass it records the window state, which the window
      // tests compare with the configuration.
      Fake& f = *g_fake;
      if (f.passes == 0) {
        f.window_visible_at_first_pass = f.platform->IsMainWindowVisible();
        f.window_size_at_first_pass = f.platform->MainWindowClientSize();
      }
      int pass = f.passes++;
      // On the headless platform this moves the virtual clock, so the work can make a frame late.
      f.platform->SleepMs(f.pass_work_ms);
      // The rate changes inside the pass, which tests that the frame running FRAMERATE is itself
      // paced at the new rate.
      if (pass == f.framerate_at_pass) Pacer().SetFrameRate(30);
      if (pass == f.quit_at_pass) {
        // The restart switch is set in the same pass as the quit, so shutdown finds it when it
        // runs.
        if (f.restart_at_quit) runtime::SetRestartSwitch(1);
        runtime::QuitFlag() = true;
      }
      // Returning the flag means a quit set before this pass also ends the frame step.
      return runtime::QuitFlag();
    },
    [] { Log("hook: destroy task tree"); },
    [] { return Log("hook: detect embedded pack"), 0; },
    [] { return false; },
    [] { return Log("hook: load pack index"), 0; },
    [](const script::GameConfig&) { Log("hook: apply lookup settings"); },
};

class Program : public ::testing::Test {
 protected:
  // Points the shared record at this test's fake and platform. It gives the fake a 640 x 480
  // screen, silences the platform and routes trace lines into the fake's log.
  void SetUp() override {
    g_fake = &fake_;
    fake_.platform = &platform_;
    fake_.config.screen_width = 640;
    fake_.config.screen_height = 480;
    fake_.config.title = "game";
    platform_.settings().quiet = true;
    // Sends startup trace lines into the same log as hook calls, which the fixed-order test checks
    // as one sequence.
    SetTraceSink([](const char* text) { g_fake->log.push_back(text); });
    runtime::ResetErrorReporting();
    // A folder per test: ctest runs tests side by side, and start-up writes into the folder.
    game_dir_ = ::testing::TempDir() + "corvane_program_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::CreateDirectories(game_dir_);
    options_.game_folder = game_dir_;
    options_.executable_path = "/opt/corvane/bin/corvane";
    options_.arguments = {"corvane", "--headless", game_dir_};
    options_.take_instance_locks = false;
    // The fake hooks replace the real subsystems, so start-up calls them instead.
    options_.hooks = &kFakeHooks;
  }
  void TearDown() override {
    // The sink is cleared before g_fake becomes null, since the sink writes through g_fake.
    SetTraceSink(nullptr);
    runtime::ResetErrorReporting();
    g_fake = nullptr;
  }

  RunResult Run() { return RunProgram(platform_, options_); }

  // Exact match against any logged line, in any position.
  bool Logged(const std::string& line) const {
    for (const std::string& l : fake_.log)
      if (l == line) return true;
    return false;
  }

  Fake fake_;
  platform::HeadlessPlatform platform_;
  RunOptions options_;
  std::string game_dir_;
};

TEST_F(Program, StartsRunsAndShutsDownInTheFixedOrder) {
  // Two frames, so the pass hook runs twice between start-up and shutdown.
  options_.max_frames = 2;
  engine::RunResult result = Run();
  EXPECT_EQ(result.end, RunEnd::kNormal);
  const std::vector<std::string> expected = {
      "startup: take the start lock",
      "startup: compute paths and names",
      "hook: set game folder",
      "startup: take the instance lock",
      "startup: release the start lock",
      "startup: look for appended game data",
      "hook: detect embedded pack",
      "startup: initialise the critical section",
      "startup: keep arguments and read system information",
      "startup: check the operating system",
      "startup: build the unscrambling key",
      "hook: load build words",
      "startup: handle start options",
      "startup: scan pack archives",
      "hook: load pack index",
      "startup: take the folder lock",
      "startup: initialise tables and check the data folder",
      "startup: read the configuration",
      "hook: load configuration",
      "hook: apply lookup settings",
      "startup: size the window and allocate the frame buffer",
      "startup: create the main window and object trees",
      "hook: create task tree",
      "startup: register commands and system variables",
      "startup: start the script system",
      "hook: load script files",
      "hook: start system task",
      "startup: start threads",
      "startup: start frame pacing",
      "shutdown: stop the sound and game threads",
      "shutdown: stop the render workers",
      "shutdown: write the screenshot",
      "shutdown: release resources",
      "hook: destroy task tree",
  };
  // Whole-vector comparison: any step that is reordered, added or missing fails the test.
  EXPECT_EQ(fake_.log, expected);
  EXPECT_EQ(fake_.passes, 2);
  EXPECT_FALSE(platform_.window().exists);  // destroyed at shutdown
}

TEST_F(Program, FailedConfigurationEndsStartUpBeforeTheWindow) {
  // A failed configuration stops start-up. No window and no task tree are made, so the task tree
  // is not destroyed either.
  fake_.configuration_result = -1;
  EXPECT_EQ(Run().end, RunEnd::kStartupFailed);
  EXPECT_TRUE(Logged("hook: load configuration"));
  EXPECT_FALSE(Logged("startup: create the main window and object trees"));
  EXPECT_FALSE(Logged("hook: destroy task tree"));
  EXPECT_EQ(fake_.passes, 0);
}

TEST_F(Program, WindowThatCannotBeCreatedIsReportedAndEndsStartUp) {
  // The headless platform refuses to create the window, which start-up reports in one dialog.
  platform_.settings().fail_window_creation = true;
  EXPECT_EQ(Run().end, RunEnd::kStartupFailed);
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  EXPECT_EQ(platform_.dialogs()[0],
            Sjis("エラー") + "\n" + Sjis("ウィンドウが生成できませんでした。"));
  // Start-up ends before the script files are loaded.
  EXPECT_FALSE(Logged("hook: load script files"));
}

TEST_F(Program, InfoOptionShowsTheNoticesAndEndsBeforeTheGameIsRead) {
  // The option shows the text for id 100000 under a licence title and ends quietly before the
  // game's configuration is read.
  options_.start_option = "/INFO";
  EXPECT_EQ(Run().end, RunEnd::kQuietEnd);
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  EXPECT_EQ(platform_.dialogs()[0], "License Information\n" + runtime::ErrorTextFor(100000));
  EXPECT_FALSE(Logged("hook: load configuration"));
}

TEST_F(Program, SettingsOptionStartsTheSettingsProgramBesideTheRuntime) {
  const std::string folder = ::testing::TempDir() + "corvane_runtime_with_settings";
  platform::CreateDirectories(folder);
  const std::string settings = folder + "/corvane-settings";
  // An executable shell script beside executable_path, named after it with "-settings", stands for
  // the settings program.
  std::ofstream(settings) << "#!/bin/sh\n";
  chmod(settings.c_str(), 0755);
  options_.executable_path = folder + "/corvane";
  options_.start_option = "/qvcfg";
  EXPECT_EQ(Run().end, RunEnd::kQuietEnd);
  ASSERT_EQ(platform_.process_starts().size(), 1u);
  EXPECT_EQ(platform_.process_starts()[0].path, settings);
  // The settings program gets only the option itself, not the runtime's command line.
  EXPECT_EQ(platform_.process_starts()[0].args, std::vector<std::string>{"/qvcfg"});
  EXPECT_FALSE(Logged("hook: load configuration"));
}

TEST_F(Program, SettingsOptionWithoutASettingsProgramSaysSo) {
  options_.executable_path = "/nonexistent/corvane";
  options_.start_option = "/qvcfg";
  EXPECT_EQ(Run().end, RunEnd::kStartupFailed);
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  // The dialog names the path that was looked for, and no process is started.
  EXPECT_NE(platform_.dialogs()[0].find("/nonexistent/corvane-settings"), std::string::npos);
  EXPECT_TRUE(platform_.process_starts().empty());
}

TEST_F(Program, ExitWithRestartStartsTheSameProgramAgainAfterShutdown) {
  // Quitting at pass 2 means three passes run. Shutdown then starts executable_path with the
  // original arguments minus arguments[0].
  fake_.quit_at_pass = 2;
  fake_.restart_at_quit = true;
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  ASSERT_EQ(platform_.process_starts().size(), 1u);
  EXPECT_EQ(platform_.process_starts()[0].path, options_.executable_path);
  EXPECT_EQ(platform_.process_starts()[0].args,
            (std::vector<std::string>{"--headless", game_dir_}));
  // The restart comes after every other shutdown step.
  EXPECT_EQ(fake_.log.back(), "shutdown: restart");
}

TEST_F(Program, QuitWithoutRestartStartsNothing) {
  // The first pass quits, so exactly one pass runs and nothing is restarted.
  fake_.quit_at_pass = 0;
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  EXPECT_EQ(fake_.passes, 1);
  EXPECT_TRUE(platform_.process_starts().empty());
}

TEST_F(Program, GameScreenLargerThanTheDesktopOpensAWindowOfHalfTheDesktop) {
  // 2400 is wider than the desktop. The direct calls below show the rule on a 1920 x 1080 desktop:
  // a screen larger in either direction gets half the desktop, and an equal one fits as it is.
  fake_.config.screen_width = 2400;
  fake_.config.screen_height = 1000;
  options_.max_frames = 1;
  Run();
  EXPECT_EQ(fake_.window_size_at_first_pass, (platform::Size{960, 540}));
  EXPECT_EQ(engine::MainFrameBuffer().width, 0);  // freed at shutdown
  EXPECT_EQ(engine::MainWindowClientSize({2400, 1000}, {1920, 1080}), (platform::Size{960, 540}));
  EXPECT_EQ(engine::MainWindowClientSize({1920, 1080}, {1920, 1080}), (platform::Size{1920, 1080}));
  // 800 x 1200 is narrower but taller than the desktop, which is enough to give half the desktop,
  // 960 x 540.
  EXPECT_EQ(engine::MainWindowClientSize({800, 1200}, {1920, 1080}), (platform::Size{960, 540}));
}

TEST_F(Program, FrameBufferHoldsTheGameScreenWithASpareRow) {
  fake_.config.screen_width = 8192;
  fake_.config.screen_height = 100;
  options_.max_frames = 0;
  ASSERT_EQ(engine::AllocateMainFrameBuffer(8192, 100), FrameBufferResult::kOk);
  // Rows of 8192 x 4 bytes: 100 rows make 3,276,800 bytes, the spare row adds 32,768 and 4 more
  // bytes give 3,309,572.
  EXPECT_EQ(engine::MainFrameBuffer().bytes.size(), 8192u * 4 * 100 + 8192 * 4 + 4);
  engine::FreeMainFrameBuffer();
  // With max_frames 0 only start-up and shutdown run, at the widest width that is accepted.
  EXPECT_EQ(Run().end, RunEnd::kNormal);
}

TEST_F(Program, GameScreenWiderThan8192IsRefusedWithOutOfMemory) {
  // One column more than the frame buffer accepts. Start-up reports id 100010 and stops before the
  // window.
  fake_.config.screen_width = 8193;
  fake_.config.screen_height = 100;
  EXPECT_EQ(Run().end, RunEnd::kStartupFailed);
  ASSERT_GE(platform_.dialogs().size(), 1u);
  EXPECT_EQ(platform_.dialogs()[0], "\n" + Sjis("ＣＧサイズが大きすぎます。X=8193, Y=100"));
  EXPECT_EQ(runtime::FirstError().id, 100010);
  EXPECT_FALSE(Logged("startup: create the main window and object trees"));
}

TEST_F(Program, GameScreenOfNoSizeIsRefusedInsteadOfWrapping) {
  // A negative width is refused with the same id rather than converted into a huge unsigned size.
  fake_.config.screen_width = -640;
  fake_.config.screen_height = 480;
  EXPECT_EQ(Run().end, RunEnd::kStartupFailed);
  EXPECT_EQ(runtime::FirstError().id, 100010);
}

TEST_F(Program, WindowIsShownAtStartUpOrAfterTheFirstFrameAsConfigured) {
  for (bool after_first_frame : {false, true}) {
    // Both rounds share one fixture, so the pass count is reset each time to make the first-pass
    // capture happen again.
    fake_.passes = 0;
    fake_.config.show_window_after_first_frame = after_first_frame;
    options_.max_frames = 1;
    Run();
    EXPECT_EQ(fake_.window_visible_at_first_pass, !after_first_frame) << after_first_frame;
  }
}

TEST_F(Program, SystemFactsKeepTheCommandLineAndTheDesktop) {
  // Eleven arguments, of which the facts keep nine: "corvane" through "h".
  options_.arguments = {"corvane", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  platform_.settings().desktop = {1280, 720};
  platform_.settings().refresh_rate = 59;
  options_.max_frames = 0;
  Run();
  ASSERT_EQ(runtime::Facts().command_line.size(), 9u);
  EXPECT_EQ(runtime::Facts().command_line[8], "h");
  EXPECT_EQ(runtime::Facts().desktop_width, 1280);
  EXPECT_EQ(runtime::Facts().refresh_rate, -1);
  EXPECT_GE(runtime::Facts().processor_count, 1);
  EXPECT_FALSE(runtime::Facts().data_folder_read_only);

  // Given separately, the game's own arguments are what scripts see; the runtime's options
  // (still kept whole for a restart) are not.
  options_.arguments = {"corvane", "--headless", game_dir_, "--", "x"};
  // With game arguments given, scripts see only these, while arguments still feeds a restart.
  options_.game_arguments = {"corvane", "x"};
  Run();
  EXPECT_EQ(runtime::Facts().command_line, (std::vector<std::string>{"corvane", "x"}));
}

TEST_F(Program, GameThreadRunsTheFramesUntilTheScriptsQuit) {
  fake_.config.game_thread = true;
  // On the game thread, quitting at pass 9 means passes 0 to 9 run, ten in all.
  fake_.quit_at_pass = 9;
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  EXPECT_EQ(fake_.passes, 10);
}

TEST_F(Program, GameThreadStopsAtTheFrameLimit) {
  fake_.config.game_thread = true;
  options_.max_frames = 25;
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  EXPECT_EQ(fake_.passes, 25);
  // 25 on-time frames at 60 per second on the virtual clock.
  EXPECT_NEAR(platform_.TimeMs(), 25 * 1000 / 60, 1);
}

TEST_F(Program, PlayerClosingTheWindowEndsTheRunOnceConfirmed) {
  platform::Event close;
  close.type = platform::EventType::kCloseRequest;
  // The close request is handled before the first pass, so a "Yes" ends the run with no frames
  // run.
  platform_.settings().positive_answers = true;  // "Yes" to the exit question
  platform_.PostEvent(close);
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  EXPECT_EQ(fake_.passes, 0);
  ASSERT_FALSE(platform_.dialogs().empty());
  EXPECT_NE(platform_.dialogs().back().find(Sjis("終了します。よろしいですか？")),
            std::string::npos);
}

TEST_F(Program, PlayerClosingTheWindowAndAnsweringNoGoesOn) {
  platform::Event close;
  close.type = platform::EventType::kCloseRequest;
  // Without positive answers the exit question is answered "No", and the run goes on to its
  // 5-frame cap.
  platform_.PostEvent(close);
  options_.max_frames = 5;
  EXPECT_EQ(Run().end, RunEnd::kNormal);
  EXPECT_EQ(fake_.passes, 5);
}

// --- The frame step on its own --------------------------------------------------------------

class FrameStepTest : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    // FrameStep is called without RunProgram, so the execution context, run control and pacer are
    // reset by hand. The main window that start-up would make is created here.
    vm::Exec() = vm::ExecutionContext{};
    runtime::ResetRunControl();
    engine::Pacer().ResetToDefaults();
    state_.platform = &platform_;
    state_.hooks = &kFakeHooks;
    platform_.CreateMainWindow({"game", {640, 480}});
  }
  void TearDown() override {
    runtime::ResetRunControl();
    Program::TearDown();
  }
  // State carried from one FrameStep call to the next, such as skip_drawing.
  RunState state_;
};

TEST_F(FrameStepTest, LateFrameMakesTheNextSkipItsDrawingButNotItsScripts) {
  // 100 ms of work overruns a frame of about 16.7 ms, so the next frame skips drawing. That next
  // frame still runs its scripts, and being on time clears the flag.
  fake_.pass_work_ms = 100;
  EXPECT_EQ(engine::FrameStep(state_), 0);
  EXPECT_TRUE(state_.skip_drawing);
  fake_.pass_work_ms = 1;
  EXPECT_EQ(engine::FrameStep(state_), 0);
  EXPECT_EQ(fake_.passes, 2);
  EXPECT_FALSE(state_.skip_drawing);
}

TEST_F(FrameStepTest, FramerateInAFramesScriptsPacesThatSameFrame) {
  // The first step runs at the default rate; the second sets 30 per second in its own pass and is
  // paced to 1000 / 30 = 33.3 ms, rounded either way.
  fake_.framerate_at_pass = 1;
  engine::FrameStep(state_);
  const uint32_t start = platform_.TimeMs();
  engine::FrameStep(state_);
  const uint32_t length = platform_.TimeMs() - start;
  EXPECT_TRUE(length == 33 || length == 34) << length;
}

TEST_F(FrameStepTest, SuspendedFramesRunNothingButCount) {
  // While frames are suspended, a step runs no pass and waits for no time, but still increments
  // frame_step_counter.
  runtime::SetFramesSuspended(true);
  EXPECT_EQ(engine::FrameStep(state_), 0);
  EXPECT_EQ(fake_.passes, 0);
  EXPECT_EQ(platform_.TimeMs(), 0u);
  EXPECT_EQ(vm::Exec().frame_step_counter, 1);
  runtime::SetFramesSuspended(false);
  EXPECT_EQ(engine::FrameStep(state_), 0);
  EXPECT_EQ(fake_.passes, 1);
}

TEST_F(FrameStepTest, QuitFlagEndsTheStepBeforeTheScripts) {
  // A quit flag already set makes the step return 1 before any pass.
  runtime::QuitFlag() = true;
  EXPECT_EQ(engine::FrameStep(state_), 1);
  EXPECT_EQ(fake_.passes, 0);
}

TEST_F(FrameStepTest, ScriptsAskingToQuitEndTheStepAtOnce) {
  // With pass_work_ms 0 and a quit from the first pass, the clock stays at 0, which shows the step
  // returns before pacing.
  fake_.quit_at_pass = 0;
  EXPECT_EQ(engine::FrameStep(state_), 1);
  EXPECT_EQ(platform_.TimeMs(), 0u);  // no pacing wait
}

}  // namespace
}  // namespace corvane::engine
