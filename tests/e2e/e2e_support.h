// End-to-end runs: a script in the assembler's text form is assembled into a game folder and
// run in this process on the headless backend; the result is the variable dump the command
// line's --dump-vars would write.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/program.h"
#include "engine/subsystems.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/command_defs.h"
#include "script/vm/control_flow.h"
#include "script/vm/dispatch.h"
#include "script/vm/execution_context.h"
#include "script/vm/pause_gate.h"
#include "script/vm/script_files.h"
#include "script/vm/task.h"
#include "script/vm/variable_dump.h"
#include "script/vm/variables.h"
#include "support/assemble.h"
#include "support/quiet_headless.h"

namespace corvane::e2e {

struct GameRun {
  bool assembled = false;
  std::string assembler_error;
  engine::RunResult result;
  nlohmann::json dump;  // {"variables": {...}, "error": {...} or null}

  const nlohmann::json& Var(const std::string& name_or_number) const {
    return dump["variables"][name_or_number];
  }
  int ErrorId() const { return dump["error"].is_null() ? 0 : dump["error"]["id"].get<int>(); }
  std::string ErrorText() const {
    return dump["error"].is_null() ? "" : dump["error"]["text"].get<std::string>();
  }
};

using engine::ResetEngineState;

// Runs the game in dir (assembled or packed) on the headless backend for at most max_frames
// frames; with a screenshot path, the last composed frame is written there at exit.
inline GameRun RunGameFolder(const std::string& dir, int64_t max_frames = 600,
                             const std::string& screenshot_path = "") {
  GameRun run;
  run.assembled = true;
  ResetEngineState();
  {
    corvane::testing::QuietHeadless headless;
    engine::RunOptions options;
    options.game_folder = dir;
    options.take_instance_locks = false;
    options.max_frames = max_frames;
    options.screenshot_path = screenshot_path;
    run.result = engine::RunProgram(headless, options);
    run.dump = nlohmann::json::parse(vm::VariableDumpJson());
  }
  // The engine's state stays as the run left it (tests look at the message buffer or the memory
  // cache afterwards); the next run starts with a reset.
  return run;
}

// A script that must stop with an error: the id, and a part of the text that must show.
struct ErrorCase {
  const char* what;
  const char* body;
  int error;
  const char* text_part;
};

// The run assembled and stopped with the case's error, whose text holds the expected part.
inline void ExpectStoppedWith(const GameRun& run, const ErrorCase& c) {
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), c.error) << run.ErrorText();
  EXPECT_NE(run.ErrorText().find(c.text_part), std::string::npos) << run.ErrorText();
}

// A fresh, empty game folder named after the running test.
inline std::string FreshGameDirForThisTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return testing::FreshGameDir(name);
}

// Assembles `source` (one script, "main.qvs") into a fresh game folder named after the running
// test and runs it for at most max_frames frames.
inline GameRun RunGame(const std::string& source, int64_t max_frames = 600) {
  GameRun run;
  const std::string dir = FreshGameDirForThisTest();
  run.assembled = testing::AssembleProject(source, dir, &run.assembler_error);
  if (!run.assembled) return run;
  return RunGameFolder(dir, max_frames);
}

}  // namespace corvane::e2e
