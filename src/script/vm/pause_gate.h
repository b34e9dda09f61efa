// The pause state: while the main game window is inactive (and running while inactive is off),
// every instruction goes through the pause gate, which blocks inside the instruction and keeps
// serving window events until the window is active again. The time spent paused is handed to the
// game clocks so that they do not advance during the pause.
#pragma once
#include <cstdint>

namespace corvane::vm {

// Serves pending window events once, as the main loop does. Returns false when the main loop's
// running flag dropped (a quit event). Installed by start-up; without one nothing is pumped.
using EventPump = bool (*)();
void SetEventPump(EventPump pump);

// Told how long a pause lasted when it ends (the game clocks add it to their bases). Called
// outside the process-wide lock; it takes the lock itself when it needs it.
using PauseEndListener = void (*)(uint32_t paused_ms);
void SetPauseEndListener(PauseEndListener listener);

// Running while inactive forces the pause state off. On at start-up.
void SetRunWhileInactive(bool on);
bool RunWhileInactive();

// Re-evaluates the pause state from the main window's activity.
void UpdatePauseState();
bool Paused();

// Which handler table the dispatch loop uses: 1 (the real handlers) unless the pause state is
// on while running while inactive is off, then 0 (the pause gate). Kept up to date by the
// functions above, so the dispatch loop reads one byte per instruction.
namespace pause_detail {
inline int g_handler_table = 1;
}
inline int HandlerTableSelector() {
  return pause_detail::g_handler_table;
}

// Back to the start-up state (not paused, running while inactive, no listener or pump).
void ResetPauseState();

}  // namespace corvane::vm
