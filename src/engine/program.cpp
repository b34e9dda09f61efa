/*
 * Runs one whole program on a given backend. It installs the backend and resets the process-wide
 * state, then runs start-up, the main loop when start-up continues, and shutdown. Finally it
 * restores the backend that was installed before.
 */
#include "engine/program.h"

#include "engine/frame_pacing.h"
#include "engine/game_thread.h"
#include "engine/main_loop.h"
#include "engine/run_state.h"
#include "engine/shutdown.h"
#include "engine/startup.h"
#include "runtime/memory_budget.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"

namespace corvane::engine {

RunResult RunProgram(platform::Platform& platform, const RunOptions& options) {
  platform::Platform* previous = &platform::Get();
  platform::Install(&platform);
  vm::Exec() = vm::ExecutionContext{};
  runtime::ResetRunControl();
  runtime::ResetMemoryBudget();
  runtime::ArmEmergencyReserve();
  Pacer().ResetToDefaults();

  RunState s;
  s.platform = &platform;
  s.options = options;
  s.hooks = options.hooks ? options.hooks : &DefaultEngineHooks();

  const StepResult started = RunStartup(s);
  // This is set before the main loop runs, which releases a game thread that is waiting in its
  // body for start-up to end.
  s.startup_complete.store(true);
  if (started == StepResult::kContinue) {
    s.result.end = RunEnd::kNormal;
    s.result.exit_code = RunMainLoop(s);
    s.result.frames = s.frames_run;
  } else {
    // kEnd is a planned stop, such as another copy running or a start option; any other result is
    // a failure.
    s.result.end = started == StepResult::kEnd ? RunEnd::kQuietEnd : RunEnd::kStartupFailed;
  }
  // After a failed start-up only what was created is released.
  RunShutdown(s);
  FinishProcess(s);
  platform::Install(previous);
  return s.result;
}

}  // namespace corvane::engine
