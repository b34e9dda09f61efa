// FRAMERATE: sets the frame rate (argument 0) and whether late frames may skip their
// drawing (argument 1). Takes effect in the pacing of the frame in which it runs.
#pragma once
#include <cstdint>

namespace corvane::engine {

void RegisterFramerateCommand();

}  // namespace corvane::engine
