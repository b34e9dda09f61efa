// Command handlers: one per command number in the 121-slot command table. A handler takes no
// parameters (it reads the execution context and fetches its arguments) and returns 0 to go on
// with the next instruction or non-zero to yield the task until the next frame; -1 after it
// reported an error.
#pragma once
#include <cstdint>

namespace corvane::vm {

using CommandHandler = int8_t (*)();

constexpr int kCommandCount = 121;

// The table; every slot is valid once BuildCommandTable has run (at command-definition load).
CommandHandler* CommandTable();
void BuildCommandTable();

// Entry [0] of every instruction: blocks while the game is paused, else runs the real handler.
int8_t PauseGateHandler();

}  // namespace corvane::vm
