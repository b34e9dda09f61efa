#include "engine/shutdown.h"

#include "engine/frame_buffer.h"
#include "engine/game_thread.h"
#include "engine/startup.h"
#include "layer/layer_tree.h"
#include "present/presenter.h"
#include "present/screenshot.h"
#include "runtime/diag.h"
#include "runtime/render_workers.h"
#include "runtime/run_control.h"
#include "script/format/script_file_formats.h"
#include "script/vm/execution_context.h"
#include "sound/sound_system.h"

namespace corvane::engine {
namespace {

struct Step {
  const char* name;
  void (*run)(RunState& state);
};

void StopThreads(RunState& s) {
  // The game thread leaves its loop when its frame step reports the end; a quit flag makes sure
  // it does. The sound thread goes after it, since the game thread's commands may wait for it;
  // its last pass silences every sound and the audio capture is finished.
  if (s.game_thread_mode) {
    runtime::QuitFlag() = true;
    JoinGameThread(s);
  }
  sound::StopSound();
}

void StopRenderWorkers(RunState&) {
  runtime::StopRenderWorkers();
}

// The frame as the run left it, normal end or not; the layer tree still exists here.
void WriteScreenshot(RunState& s) {
  if (s.options.screenshot_path.empty()) return;
  const script::GameConfig& config = s.hooks->config();
  const std::string problem = present::WriteScreenshot(s.options.screenshot_path,
                                                       config.screen_width, config.screen_height);
  if (problem.empty()) return;
  s.result.note = problem;
  s.result.screenshot_failed = true;
}

void ReleaseResources(RunState& s) {
  // Animated characters, the GPU renderer, movies, menus, full screen, the cursor, the timer
  // resolution, the in-memory save buffers and the control host are released by their
  // subsystems here once they exist.
  if (s.task_tree_created) s.hooks->destroy_task_tree();
  s.task_tree_created = false;
  layer::DestroyLayerTree();
  present::ResetPresentation();
  if (s.main_window_created) s.platform->DestroyMainWindow();
  s.main_window_created = false;
  FreeMainFrameBuffer();
}

constexpr Step kShutdownSteps[] = {
    {"stop the sound and game threads", StopThreads},
    {"stop the render workers", StopRenderWorkers},
    {"write the screenshot", WriteScreenshot},
    {"release resources", ReleaseResources},
};

}  // namespace

void RunShutdown(RunState& s) {
  for (const Step& step : kShutdownSteps) {
    Trace("shutdown: %s", step.name);
    step.run(s);
  }
}

void FinishProcess(RunState& s) {
  ReleaseInstanceLocks(s);
  if (!runtime::RestartRequested()) return;
  Trace("shutdown: restart");
  std::vector<std::string> arguments;
  if (s.options.arguments.size() > 1)
    arguments.assign(s.options.arguments.begin() + 1, s.options.arguments.end());
  if (!s.platform->StartProcess(s.options.executable_path, arguments))
    s.result.note = "the program could not be started again";
}

}  // namespace corvane::engine
