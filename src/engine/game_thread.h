// Game-thread mode: frame steps run on a thread of their own while the main thread serves events.
// The two meet in the pacing wait: the main thread serves events only while the game thread
// sleeps there.
#pragma once
#include "engine/run_state.h"

namespace corvane::engine {

// Starts the game thread. It waits until start-up is complete, then runs frame steps until one
// returns 1 (or the frame limit is reached) and posts a quit event to the main thread. False when
// the thread cannot be created.
bool StartGameThread(RunState& state);

// True once the game thread has left its loop.
bool GameThreadDone(RunState& state);

// Waits until the game thread has ended.
void JoinGameThread(RunState& state);

}  // namespace corvane::engine
