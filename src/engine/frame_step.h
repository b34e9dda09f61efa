// The frame step: run the scripts, compose, pace and present one frame.
#pragma once
#include "engine/run_state.h"

namespace corvane::engine {

// Returns 1 when the program is to quit, else 0.
int FrameStep(RunState& state);

}  // namespace corvane::engine
