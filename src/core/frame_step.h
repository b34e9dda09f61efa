// The frame step: run the scripts, compose, pace and present one frame.
#pragma once
#include "core/run_state.h"

namespace corvane::core {

// Returns 1 when the program is to quit, else 0.
int FrameStep(RunState& state);

}  // namespace corvane::core
