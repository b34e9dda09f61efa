#include "engine/frame_step.h"

#include "engine/frame_pacing.h"
#include "layer/compose.h"
#include "layer/layer_tree.h"
#include "present/presenter.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "window/input.h"

namespace corvane::engine {

int FrameStep(RunState& s) {
  vm::ExecutionContext& exec = vm::Exec();
  ++exec.frame_step_counter;
  if (runtime::FramesSuspended()) return 0;
  if (runtime::QuitFlag()) return 1;

  // A movie playing into a layer is advanced here once its subsystem exists.
  window::UpdateInputState(*s.platform);
  if (s.hooks->run_frame_passes()) return 1;

  // Pending layer property changes are applied here once the commands that defer them exist.
  // A skipped frame neither composes nor presents; what was marked stays marked for the next.
  const bool draw = !s.skip_drawing;
  if (draw) {
    for (int window = 0; window < layer::kWindowCount; ++window) {
      if (!layer::ComposeWindow(window, exec.frame_step_counter)) return 1;
    }
  }

  if (!s.first_frame_done) {
    s.first_frame_done = true;
    if (s.hooks->config().show_window_after_first_frame) s.platform->ShowMainWindow();
  }

  const bool skip_next = Pacer().Pace(*s.platform);

  // Animated characters and the full-screen menu strip are advanced here once they exist.
  if (draw) {
    for (int window = 0; window < layer::kWindowCount; ++window) {
      present::PresentWindow(window, *s.platform);
    }
    layer::ResetFrameUpdates();
    layer::RedrawNeeded() = false;
  }
  // Popup menus requested by scripts are shown here once the menu code exists.
  s.skip_drawing = skip_next;
  return runtime::QuitFlag() ? 1 : 0;
}

}  // namespace corvane::engine
