// Requests that end or pause the run, set by commands, errors and window code and read by the
// main loop, the task runner and shutdown.
#pragma once
#include <cstdint>

namespace corvane::runtime {

// The quit flag: set by a fatal error, EXIT or the end of the game; the run ends at the end of the
// current frame step. Read on every instruction, so the accessor is inline.
extern bool g_quit_flag;
inline bool& QuitFlag() {
  return g_quit_flag;
}

// EXIT's restart switch: its low byte; non-zero starts the program again (same executable and
// arguments) after shutdown.
void SetRestartSwitch(uint8_t value);
bool RestartRequested();

// Set while the exit confirmation box is open: frame steps then do nothing, so scripts freeze.
// May be set from the thread that runs the window code while the game thread runs frames.
void SetFramesSuspended(bool suspended);
bool FramesSuspended();

// Forgets all three (tests run several programs in one process).
void ResetRunControl();

}  // namespace corvane::runtime
