// Command handlers and the command table. A handler takes no parameters (it reads the execution
// context and fetches its arguments) and returns 0 to go on with the next instruction or
// non-zero to yield the task until the next frame; -1 after it reported an error.
//
// The table has one slot per command number. Every command starts as "not yet available"; the
// VM binds its own commands, and each subsystem registers its handlers through the command API
// (command_api.h) before the first script loads, because loading a script copies handler
// pointers out of the table.
#pragma once
#include <cstdint>

#include "script/format/command_ids.h"

namespace corvane::vm {

using CommandHandler = int8_t (*)();
using script::CommandId;
using script::kCommandCount;

// The table; every slot is valid (built on first use).
CommandHandler* CommandTable();

// Binds a handler to a command, replacing what the slot held.
void RegisterCommand(CommandId id, CommandHandler handler);

// False while the command's slot still holds its "not yet available" handler.
bool CommandAvailable(CommandId id);

// Every slot back to its start: "not yet available" for commands, the unknown-command error for
// numbers that name none, and the VM's own commands bound. Subsystems register again after it.
void ResetCommandTable();

// Entry [0] of every instruction: blocks while the game is paused, else runs the real handler.
int8_t PauseGateHandler();

}  // namespace corvane::vm
