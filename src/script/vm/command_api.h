// What a subsystem's command handlers use of the VM, and all they may use of it: fetching the
// running instruction's arguments, storing results into output variables, reporting errors,
// binding handlers and system variables, and the few VM services commands share. Subsystem
// folders include this header and nothing else of the VM (scripts/check-boundary checks it).
//
// A subsystem offers one registration function, which the engine's wiring calls at start-up and
// after every reset:
//
//   void RegisterSoundCommands() {
//     vm::RegisterCommand(vm::CommandId::SOUND, CmdSound);
//     vm::BindSystemVariables(...);
//   }
//
// and each handler starts with vm::FetchArguments(Number(CommandId::X)), reads the positions
// vm::Given(id) maps, acts, stores its results and returns 0 (or -1 after it reported an error).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/format/command_ids.h"
#include "script/vm/argument_access.h"
#include "script/vm/command_handler.h"
#include "script/vm/output_store.h"
#include "script/vm/system_variable_registry.h"
#include "script/vm/whole_variables.h"

namespace corvane::vm {

using script::Number;

// Reports 900090 ("not available yet") naming the command; returns -1.
int8_t ReportCommandNotAvailable(int command);

// The error switch of a command: 1 at start-up, ERRORMODE changes it. Commands that may either
// report a missing object or quietly do nothing read it.
uint8_t CommandErrorSwitch(int command);

// The current sound folder ("S0" at start, a system variable) inside which relative sound names
// are taken.
std::string& CurrentSoundFolder();
// Screen-mode settings scripts change through the window code: running while the main window
// is inactive, and stopping (0) or running (1) game clocks 1..4.
void SetRunWhileInactive(bool on);
void StopGameClock(int clock);
void RunGameClock(int clock);

// Empties the message buffer that the message commands build (FILEREAD's switch asks for it).
void ResetMessageBuffer();

}  // namespace corvane::vm
