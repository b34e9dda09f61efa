/*
 * Runs one whole program: installs the given platform, resets the VM context, run control and
 * pacer, and runs start-up. The main loop runs only if start-up returns continue, while shutdown
 * and FinishProcess run in every case, and the previous platform is restored last.
 */
#include "core/program.h"

#include "core/frame_pacing.h"
#include "core/game_thread.h"
#include "core/main_loop.h"
#include "core/run_control.h"
#include "core/run_state.h"
#include "core/shutdown.h"
#include "core/startup.h"
#include "script/vm/execution_context.h"

namespace corvane::core {

RunResult RunProgram(platform::Platform& platform, const RunOptions& options) {
  platform::Platform* previous = &platform::Get();
  platform::Install(&platform);
  vm::Exec() = vm::ExecutionContext{};
  ResetRunControl();
  Pacer().ResetToDefaults();

  RunState s;
  s.platform = &platform;
  s.options = options;
  s.hooks = options.hooks ? options.hooks : &DefaultEngineHooks();

  const StepResult started = RunStartup(s);
  // Set whatever start-up returned, so the wait in GameThreadBody ends.
  s.startup_complete.store(true);
  if (started == StepResult::kContinue) {
    s.result.end = RunEnd::kNormal;
    s.result.exit_code = RunMainLoop(s);
    s.result.frames = s.frames_run;
  } else {
    // Only kEnd counts as a quiet end; any other result that is not continue is a failed start-up.
    s.result.end = started == StepResult::kEnd ? RunEnd::kQuietEnd : RunEnd::kStartupFailed;
  }
  // After a failed start-up only what was created is released.
  RunShutdown(s);
  FinishProcess(s);
  platform::Install(previous);
  return s.result;
}

}  // namespace corvane::core
