// Whole runs of assembled games in this process, headless, with the real subsystems.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/frame_pacing.h"
#include "engine/program.h"
#include "engine/startup.h"
#include "platform/instance_lock.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"
#include "support/assemble.h"
#include "support/game_run_fixture.h"

namespace corvane::engine {
namespace {

// Fixture whose Run assembles the script into a fresh game folder and runs the whole program on
// the fixture's headless platform, stopping after the given number of frames.
class GameRun : public corvane::testing::GameRunTest {
 protected:
  RunResult Run(const std::string& name, const std::string& script, int64_t frames) {
    const std::string dir = testing::FreshGameDir(name);
    std::string error;
    // EXPECT rather than ASSERT because the helper returns a value; a failed assembly still runs,
    // and the test fails with the assembler's error text.
    EXPECT_TRUE(testing::AssembleProject(script, dir, &error)) << error;
    RunOptions options;
    options.game_folder = dir;
    options.executable_path = "/opt/corvane/bin/corvane";
    options.arguments = {"corvane", "--headless", dir};
    // Locks stay off here; only the symbolic-link test below takes them.
    options.take_instance_locks = false;
    options.max_frames = frames;
    return RunProgram(platform_, options);
  }
};

// Waits a frame at a time, for ever.
const std::string kIdleLoop = "*again\nWAIT 1\nGOTO *again\n";
// Starts at the system start label and never ends on its own, so only max_frames ends the run.
const std::string kIdle = "*SYSTEM_START\n" + kIdleLoop;

TEST_F(GameRun, SixtyFramesOfAnIdleGameTakeOneVirtualSecond) {
  engine::RunResult result = Run("idle", kIdle, 60);
  EXPECT_EQ(result.end, RunEnd::kNormal);
  EXPECT_FALSE(runtime::AnyErrorReported());
  // 60 frames at 60 per second take 60 x 16.67 ms, about 1000 ms of virtual time; the tolerance of
  // 1 covers rounding of each frame.
  EXPECT_NEAR(platform_.TimeMs(), 1000, 1);
}

TEST_F(GameRun, FramerateTakesEffectInTheFrameThatRunsIt) {
  // 30 frames at 30 per second from the first frame on: one second. Had the first frame kept
  // the old rate, they would take 16 + 29 x 33.3 ms.
  Run("framerate", "*SYSTEM_START\nFRAMERATE 30\n" + kIdleLoop, 30);
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_NEAR(platform_.TimeMs(), 1000, 1);
}

TEST_F(GameRun, FramerateWithoutSkippingForbidsSkippedDrawing) {
  // One frame is enough because FRAMERATE runs in the first frame; the second argument 0 turns
  // skipped drawing off.
  Run("framerate_noskip", "*SYSTEM_START\nFRAMERATE 20 0\n" + kIdleLoop, 1);
  EXPECT_EQ(engine::Pacer().frame_rate(), 20);
  EXPECT_EQ(engine::Pacer().frame_skip_allowed(), 0);
}

TEST_F(GameRun, ExitEndsTheRunAndExitWithRestartStartsTheProgramAgain) {
  engine::RunResult plain = Run("exit", "*SYSTEM_START\nEXIT\n", 100);
  EXPECT_EQ(plain.end, RunEnd::kNormal);
  EXPECT_TRUE(platform_.process_starts().empty());
  // EXIT ends the run well before the 100-frame cap, which would take about 1667 virtual ms.
  EXPECT_LT(platform_.TimeMs(), 100u);

  engine::RunResult restart = Run("exit_restart", "*SYSTEM_START\nEXIT 1\n", 100);
  EXPECT_EQ(restart.end, RunEnd::kNormal);
  ASSERT_EQ(platform_.process_starts().size(), 1u);
  EXPECT_EQ(platform_.process_starts()[0].path, "/opt/corvane/bin/corvane");
  // The restart takes its path from executable_path and drops arguments[0], so the first argument
  // is "--headless".
  EXPECT_EQ(platform_.process_starts()[0].args.front(), "--headless");
}

// A second copy started through a symbolic link to the game folder finds the first copy's lock.
TEST_F(GameRun, ALinkToARunningGamesFolderEndsTheSecondCopy) {
  const std::string dir = testing::FreshGameDir("locked");
  std::string error;
  ASSERT_TRUE(testing::AssembleProject(kIdle, dir, &error)) << error;
  const std::string link = dir + "-link";
  std::filesystem::remove(link);
  std::filesystem::create_directory_symlink(dir, link);
  platform::InstanceLock first_copy;
  // The lock name comes from the canonical folder path, so a run through the link resolves to this
  // same lock file.
  const std::string real = std::filesystem::canonical(dir).string();
  ASSERT_EQ(first_copy.Acquire(platform::LockFilePath("instance-" + InstanceNameFor(real))),
            platform::InstanceLock::Result::kAcquired);

  RunOptions options;
  options.game_folder = link;
  options.take_instance_locks = true;
  options.max_frames = 3;
  EXPECT_EQ(RunProgram(platform_, options).end, RunEnd::kQuietEnd);
  first_copy.Release();
  // After the first copy releases its lock, the same options reach a normal end at the 3-frame
  // cap.
  EXPECT_EQ(RunProgram(platform_, options).end, RunEnd::kNormal);
  std::filesystem::remove(link);
}

}  // namespace
}  // namespace corvane::engine
