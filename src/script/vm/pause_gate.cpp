#include "script/vm/pause_gate.h"

#include "platform/platform.h"
#include "platform/thread.h"
#include "runtime/critical_section.h"
#include "runtime/run_control.h"
#include "script/vm/command_handler.h"
#include "script/vm/execution_context.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

// How long the gate sleeps between looks at the window while paused.
constexpr uint32_t kPausePollMs = 10;

struct PauseState {
  bool paused = false;
  bool run_while_inactive = true;
  uint32_t paused_since = 0;
  EventPump pump = nullptr;
  PauseEndListener on_pause_end = nullptr;
};

PauseState& State() {
  static PauseState state;
  return state;
}

}  // namespace

void SetEventPump(EventPump pump) {
  State().pump = pump;
}
void SetPauseEndListener(PauseEndListener listener) {
  State().on_pause_end = listener;
}

void SetRunWhileInactive(bool on) {
  State().run_while_inactive = on;
  UpdatePauseState();
}
bool RunWhileInactive() {
  return State().run_while_inactive;
}
bool Paused() {
  return State().paused;
}

void UpdatePauseState() {
  PauseState& s = State();
  platform::Platform& os = platform::Get();
  bool active = s.run_while_inactive || os.IsMainWindowActive();
  uint32_t paused_ms = 0;
  bool ended = false;
  {
    // The sound and game threads read the pause state and the clock bases under this lock.
    platform::MutexLock lock(runtime::CriticalSection());
    if (s.run_while_inactive) {
      s.paused = false;
    } else if (!active && !s.paused) {
      s.paused = true;
      s.paused_since = os.TimeMs();
    } else if (active && s.paused) {
      s.paused = false;
      paused_ms = os.TimeMs() - s.paused_since;
      ended = true;
    }
  }
  pause_detail::g_handler_table = s.paused ? 0 : 1;
  if (ended && s.on_pause_end) s.on_pause_end(paused_ms);
}

void ResetPauseState() {
  State() = PauseState{};
}

// Blocks inside the current instruction while paused; window events keep being served. Returns
// 1 (yield) when the program is to end meanwhile.
int8_t PauseGateHandler() {
  PauseState& s = State();
  ExecutionContext& exec = Exec();
  while (s.paused) {
    UpdatePauseState();
    if (!s.paused) break;
    bool running = s.pump ? s.pump() : true;
    if (!running || runtime::QuitFlag()) return 1;
    platform::Get().SleepMs(kPausePollMs);
  }
  ScriptTask* task = exec.running_task;
  return task->handlers[1][exec.current_pc]();
}

}  // namespace corvane::vm
