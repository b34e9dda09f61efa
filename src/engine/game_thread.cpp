/*
 * Runs frame steps on a thread of their own and reports when that thread has finished. The state
 * byte is only written and read under the process-wide critical section. The pacer's game-thread
 * mode is on before the thread starts, and it is cleared when creation fails or after the join.
 */
#include "engine/game_thread.h"

#include "engine/frame_pacing.h"
#include "engine/frame_step.h"
#include "runtime/critical_section.h"

namespace corvane::engine {
namespace {

void SetGameThreadState(RunState& s, uint8_t value) {
  platform::MutexLock lock(runtime::CriticalSection());
  s.game_thread_state = value;
}

void GameThreadBody(void* context) {
  RunState& s = *static_cast<RunState*>(context);
  // Start-up still runs its last steps on the main thread; frames begin after them.
  while (!s.startup_complete.load()) s.platform->WaitForEvent(1);
  while (true) {
    if (FrameStep(s) != 0) break;
    ++s.frames_run;
    if (s.options.max_frames >= 0 && s.frames_run >= s.options.max_frames) break;
  }
  // The quit event wakes the main loop, whose kQuit handler ends it.
  platform::Event quit;
  quit.type = platform::EventType::kQuit;
  s.platform->PostEvent(quit);
  SetGameThreadState(s, kGameThreadDone);
}

}  // namespace

bool StartGameThread(RunState& s) {
  s.game_thread_mode = true;
  Pacer().SetGameThreadMode(true);
  // The state is marked running before the thread exists, so the main loop never takes a thread
  // that is still starting for done.
  SetGameThreadState(s, kGameThreadRunning);
  if (s.game_thread.Start(GameThreadBody, &s)) return true;
  SetGameThreadState(s, kGameThreadDone);
  s.game_thread_mode = false;
  Pacer().SetGameThreadMode(false);
  return false;
}

bool GameThreadDone(RunState& s) {
  platform::MutexLock lock(runtime::CriticalSection());
  return s.game_thread_state == kGameThreadDone;
}

void JoinGameThread(RunState& s) {
  s.game_thread.Join();
  Pacer().SetGameThreadMode(false);
}

}  // namespace corvane::engine
