// The 121-slot command table: the handler of every command number. Built when the command
// definitions are loaded, before any script is, because loading a script copies handler
// pointers out of it.
#include <iterator>
#include <utility>

#include "core/framerate_command.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/error_report.h"
#include "script/vm/unavailable_commands.h"
#include "script/vm/variable_commands.h"

namespace corvane::vm {
namespace {

constexpr ErrorId kUnknownCommand = 900050;

CommandHandler g_table[kCommandCount];

// Slots that no command uses: the compiler never emits them, so a file that does is broken.
int8_t CmdUnknown() {
  ReportSystemError(kUnknownCommand);
  return -1;
}

// Commands whose subsystem is not built yet (listed in the README).
constexpr int kNotYetAvailable[] = {
    1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  20,  21,  22,  23,  24,  26,  27,  49,  54,
    60, 61, 62, 63, 64, 65, 69, 70,  71,  72,  73,  74,  75,  78,  81,  86,  87,  89,  90,
    91, 93, 94, 95, 96, 97, 98, 100, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 116,
};

constexpr int kArgumentsOnly[] = {15, 66, 67, 68, 76, 88, 99, 101};
constexpr int kNoOps[] = {0, 9, 51, 77, 80, 82, 83, 84};

template <size_t... I>
void BindNotYetAvailable(std::index_sequence<I...>) {
  ((g_table[kNotYetAvailable[I]] = &CmdNotYetAvailable<kNotYetAvailable[I]>), ...);
}

template <size_t... I>
void BindArgumentsOnly(std::index_sequence<I...>) {
  ((g_table[kArgumentsOnly[I]] = &CmdArgumentsOnly<kArgumentsOnly[I]>), ...);
}

}  // namespace

CommandHandler* CommandTable() {
  if (!g_table[0]) BuildCommandTable();
  return g_table;
}

void BuildCommandTable() {
  for (CommandHandler& slot : g_table) slot = CmdUnknown;
  for (int n : kNoOps) g_table[n] = CmdNop;
  BindArgumentsOnly(std::make_index_sequence<std::size(kArgumentsOnly)>());
  BindNotYetAvailable(std::make_index_sequence<std::size(kNotYetAvailable)>());

  g_table[11] = CmdElseIf;
  g_table[13] = CmdExit;
  g_table[14] = CmdErrorMode;
  g_table[42] = CmdGoto;
  g_table[43] = CmdGosub;
  g_table[44] = CmdIf;
  g_table[45] = CmdBranchEnd;
  g_table[46] = CmdBlockBreak;
  g_table[47] = CmdBlockContinue;
  g_table[48] = CmdIfEnd;
  g_table[52] = CmdLabelCheck;
  g_table[55] = CmdLoop;
  g_table[56] = CmdLoopBreak;
  g_table[57] = CmdLoopContinue;
  g_table[58] = CmdLoopEnd;
  g_table[79] = CmdReturn;
  g_table[104] = CmdWait;

  g_table[28] = core::CmdFramerate;
  g_table[kCommandDimReal] = CmdDimReal;
  g_table[kCommandDimInt] = CmdDimInt;
  g_table[kCommandLet] = CmdLet;
  g_table[kCommandDimStr] = CmdDimStr;
}

}  // namespace corvane::vm
