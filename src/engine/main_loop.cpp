#include "engine/main_loop.h"

#include "engine/frame_pacing.h"
#include "engine/frame_step.h"
#include "engine/game_thread.h"
#include "present/presenter.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "script/vm/pause_gate.h"
#include "window/display_state.h"
#include "window/game_windows.h"
#include "window/input.h"

namespace corvane::engine {
namespace {

// The main window was asked to close (by the player, or by the program at the end of its
// frames): the window goes and the loop ends. The exit confirmation comes with the window code.
void CloseMainWindow(RunState& s) {
  s.running = false;
}

void HandleEvent(RunState& s, const platform::Event& e) {
  switch (e.type) {
    case platform::EventType::kQuit:
      s.running = false;
      break;
    case platform::EventType::kCloseRequest:
      // The window's close mode decides: tell the script, ask, quit or close that window only.
      if (window::HandleCloseRequest(e.window)) CloseMainWindow(s);
      break;
    case platform::EventType::kActivateRequest:
      s.platform->ActivateMainWindow();
      break;
    case platform::EventType::kResize:
      if (e.window == 0) window::HandleMainWindowResized({e.x, e.y});
      [[fallthrough]];
    case platform::EventType::kExposed:
      // The window lost its picture or changed size: the next frame shows the whole target.
      present::RequestFullPresent(e.window);
      break;
    case platform::EventType::kToggleFullScreen:
      window::SwitchFullScreen(!window::Display().full_screen);
      present::RequestFullPresent(0);
      break;
    case platform::EventType::kMaximised:
    case platform::EventType::kMinimised:
    case platform::EventType::kRestored:
      window::HandleWindowShowEvent(e);
      break;
    default:
      window::HandleInputEvent(e);
      break;
  }
}

void PumpEvents(RunState& s) {
  platform::Event e;
  while (s.running && s.platform->PollEvent(&e)) HandleEvent(s, e);
}

// In game-thread mode events are served only while the game thread sleeps in its pacing wait
// (or has left its loop); see FramePacer for how the two threads agree on that.
void Pump(RunState& s) {
  if (!s.game_thread_mode || GameThreadDone(s)) {
    PumpEvents(s);
    return;
  }
  FramePacer& pacer = Pacer();
  pacer.SetWindowBusy(true);
  if (pacer.InWait()) PumpEvents(s);
  pacer.SetWindowBusy(false);
}

// A task blocked in the pause gate keeps the window served through this pump. Only the main
// loop's own thread may pump, so game-thread mode installs none (the main thread pumps anyway).
RunState* g_paused_pump_state = nullptr;

void PostScriptedInput(RunState& s, int64_t last);

bool PumpWhilePaused() {
  if (!g_paused_pump_state) return true;
  RunState& s = *g_paused_pump_state;
  if (!s.options.scripted_input.empty()) {
    // Frames stand still while the game waits for its window, so each wait takes the events of
    // the next scripted frame; once none are left nothing could wake the game, and the run ends.
    const std::vector<ScriptedEvent>& events = s.options.scripted_input;
    if (s.next_scripted_event >= events.size()) {
      s.running = false;
    } else {
      PostScriptedInput(s, events[s.next_scripted_event].frame);
    }
  }
  PumpEvents(s);
  return s.running;
}

// The scripted events up to frame `last` go to the backend's queue, to be taken by the pump
// before the frame's input snapshot.
void PostScriptedInput(RunState& s, int64_t last) {
  const std::vector<ScriptedEvent>& events = s.options.scripted_input;
  while (s.next_scripted_event < events.size() && events[s.next_scripted_event].frame <= last) {
    const ScriptedEvent& scripted = events[s.next_scripted_event++];
    platform::Event e = scripted.event;
    if (scripted.design_position) {
      const platform::Point client = window::DesignToClient({e.x, e.y});
      e.x = client.x;
      e.y = client.y;
    }
    s.platform->PostEvent(e);
  }
}

bool FrameLimitReached(const RunState& s) {
  return s.options.max_frames >= 0 && s.frames_run >= s.options.max_frames;
}

}  // namespace

int RunMainLoop(RunState& s) {
  s.running = true;
  if (!s.game_thread_mode) {
    g_paused_pump_state = &s;
    vm::SetEventPump(PumpWhilePaused);
  }
  if (FrameLimitReached(s) && !s.game_thread_mode) s.running = false;
  Pump(s);
  while (s.running) {
    if (runtime::QuitFlag() && !s.game_thread_mode) {
      // A fatal error (also one reported during start-up) or EXIT: the main window goes.
      CloseMainWindow(s);
    } else if (s.game_thread_mode) {
      window::TakeInputSnapshot(*s.platform);
      s.platform->WaitForEvent(1);
    } else {
      PostScriptedInput(s, s.frames_run);
      Pump(s);
      if (!s.running) break;
      window::TakeInputSnapshot(*s.platform);
      if (FrameStep(s) != 0) {
        CloseMainWindow(s);
      } else if (++s.frames_run, FrameLimitReached(s)) {
        s.running = false;
      }
    }
    Pump(s);
  }
  vm::SetEventPump(nullptr);
  g_paused_pump_state = nullptr;
  return 0;
}

}  // namespace corvane::engine
