// Shutdown after the main loop, in its fixed order; each step's name goes to the diagnostic
// trace as "shutdown: <name>".
#pragma once
#include "engine/run_state.h"

namespace corvane::engine {

void RunShutdown(RunState& state);

// The last act of the entry point: release the single-instance locks and, when EXIT asked for
// it, start the program again with the same executable and arguments.
void FinishProcess(RunState& state);

}  // namespace corvane::engine
