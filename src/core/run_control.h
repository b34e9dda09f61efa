// Requests that end or pause the run, set by commands and window code and read by the main loop
// and shutdown. The quit flag itself is vm::Exec().quit.
#pragma once
#include <cstdint>

namespace corvane::core {

// EXIT's restart switch: its low byte; non-zero starts the program again (same executable and
// arguments) after shutdown.
void SetRestartSwitch(uint8_t value);
bool RestartRequested();

// Set while the exit confirmation box is open: frame steps then do nothing, so scripts freeze.
// May be set from the thread that runs the window code while the game thread runs frames.
void SetFramesSuspended(bool suspended);
bool FramesSuspended();

// Forgets both (tests run several programs in one process).
void ResetRunControl();

}  // namespace corvane::core
