/*
 * Moves frame running onto its own thread. StartGameThread turns on game-thread mode, marks the
 * thread running and starts GameThreadBody, which waits for startup_complete, runs FrameStep until
 * it asks to stop, posts a quit event and marks itself done. The state is set and read under
 * CriticalSection, so GameThreadDone can be polled from another thread.
 */
#include "core/game_thread.h"

#include "core/critical_section.h"
#include "core/frame_pacing.h"
#include "core/frame_step.h"

namespace corvane::core {
namespace {

void SetGameThreadState(RunState& s, uint8_t value) {
  platform::MutexLock lock(CriticalSection());
  s.game_thread_state = value;
}

void GameThreadBody(void* context) {
  RunState& s = *static_cast<RunState*>(context);
  // Start-up still runs its last steps on the main thread; frames begin after them.
  while (!s.startup_complete.load()) s.platform->WaitForEvent(1);
  while (true) {
    if (FrameStep(s) != 0) break;
    ++s.frames_run;
    // A negative max_frames never stops the loop; a max_frames of 3 stops it after the third
    // frame.
    if (s.options.max_frames >= 0 && s.frames_run >= s.options.max_frames) break;
  }
  platform::Event quit;
  quit.type = platform::EventType::kQuit;
  s.platform->PostEvent(quit);
  SetGameThreadState(s, kGameThreadDone);
}

}  // namespace

bool StartGameThread(RunState& s) {
  s.game_thread_mode = true;
  Pacer().SetGameThreadMode(true);
  SetGameThreadState(s, kGameThreadRunning);
  if (s.game_thread.Start(GameThreadBody, &s)) return true;
  // When the thread cannot be started, each setting is undone in reverse order.
  SetGameThreadState(s, kGameThreadDone);
  s.game_thread_mode = false;
  Pacer().SetGameThreadMode(false);
  return false;
}

bool GameThreadDone(RunState& s) {
  platform::MutexLock lock(CriticalSection());
  return s.game_thread_state == kGameThreadDone;
}

void JoinGameThread(RunState& s) {
  s.game_thread.Join();
  Pacer().SetGameThreadMode(false);
}

}  // namespace corvane::core
