// The main loop: serve events, run frame steps (or, in game-thread mode, leave them to the game
// thread), until the program is to end.
#pragma once
#include "engine/run_state.h"

namespace corvane::engine {

// Runs until a quit event, a closed main window or the frame limit ends the loop. Returns the
// loop's exit code.
int RunMainLoop(RunState& state);

}  // namespace corvane::engine
