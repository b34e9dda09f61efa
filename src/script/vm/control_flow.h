// The control-flow commands: jumps, calls with parameters and results, blocks, loops, waits,
// the end of the program, the per-command error switches, and the commands that do nothing or
// only check their arguments. The compiler lowers every structured construct into these and
// stores the jump targets (instruction indexes) in the length fields of their argument records.
#pragma once
#include <cstdint>

#include "script/vm/argument_access.h"

namespace corvane::vm {

struct ScriptTask;

int8_t CmdNop();  // NOP, NOP9, NOP77, NOP80, NOP82..84 and PASS (whose arguments stay unread)
int8_t CmdGoto();
int8_t CmdGosub();
int8_t CmdReturn();
int8_t CmdIf();
int8_t CmdElseIf();
int8_t CmdBranchEnd();
int8_t CmdBlockBreak();
int8_t CmdBlockContinue();
int8_t CmdIfEnd();
int8_t CmdLoop();
int8_t CmdLoopEnd();
int8_t CmdLoopBreak();
int8_t CmdLoopContinue();
int8_t CmdLabelCheck();
int8_t CmdWait();
int8_t CmdExit();
int8_t CmdErrorMode();

// Fetches and checks the arguments of command N and does nothing else.
template <int N>
int8_t CmdArgumentsOnly() {
  return FetchArguments(N) == 0 ? 0 : -1;
}

// The error switch of a command (1 at start-up; ERRORMODE changes it). Commands outside 0..120
// read 1.
uint8_t CommandErrorSwitch(int command);
void ResetCommandErrorSwitches();

// Label lookup by name: the index, or -1 after reporting 108180 with the name.
int32_t LookUpLabel(const char* name);

}  // namespace corvane::vm
