#include "engine/frame_step.h"

#include "engine/frame_pacing.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"

namespace corvane::engine {

int FrameStep(RunState& s) {
  vm::ExecutionContext& exec = vm::Exec();
  ++exec.frame_step_counter;
  if (runtime::FramesSuspended()) return 0;
  if (runtime::QuitFlag()) return 1;

  // A movie playing into a layer and the input state the scripts see are advanced here once
  // their subsystems exist.
  if (s.hooks->run_frame_passes()) return 1;

  // Pending layer property changes and the composition of the four game windows come with the
  // layer subsystem; a skipped frame composes nothing.
  const bool draw = !s.skip_drawing;

  if (!s.first_frame_done) {
    s.first_frame_done = true;
    if (s.hooks->config().show_window_after_first_frame) s.platform->ShowMainWindow();
  }

  const bool skip_next = Pacer().Pace(*s.platform);

  // Animated characters and the full-screen menu strip are advanced here once they exist.
  if (draw) {
    // Presentation of the four windows (and clearing the dirty rectangles) comes with the
    // presentation subsystem.
  }
  // Popup menus requested by scripts are shown here once the menu code exists.
  s.skip_drawing = skip_next;
  return runtime::QuitFlag() ? 1 : 0;
}

}  // namespace corvane::engine
