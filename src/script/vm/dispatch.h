// Running the task tree: the frame passes, the walk over the tree in run order, waits, and the
// dispatch loop that calls each instruction's handler through the task's cached handler table.
#pragma once
#include <cstdint>

namespace corvane {
struct ObjectNode;
}

namespace corvane::vm {

// Walks the children of node from last to first (higher order keys first; among equal keys the
// later inserted first), recursing into groups. Returns 0.
int RunTaskTree(ObjectNode* node);

// One frame's passes over the whole tree: repeated while a re-run is requested, stopped by the
// quit flag. Returns the quit flag.
bool RunFrame();

// The developer-mode variant of the dispatch loop watches for the mouse at the four desktop
// corners and offers to end the run. On when the game's configuration asks for developer mode.
void SetDeveloperBreakOut(bool on);

// Clears the message text buffers; called when a task whose message reset is pending runs
// next. Installed by the message commands.
using MessageBufferReset = void (*)();
void SetMessageBufferReset(MessageBufferReset reset);

// Back to the start-up state (instruction counter and corner bits of the break-out check).
void ResetDispatchState();

}  // namespace corvane::vm
