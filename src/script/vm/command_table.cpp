// The 121-slot command table: the handler of every command number. Built when the command
// definitions are loaded, before any script is, because loading a script copies handler
// pointers out of it.
#include <iterator>
#include <utility>

#include "core/framerate_command.h"
#include "resource/file_commands.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/error_report.h"
#include "script/vm/message_commands.h"
#include "script/vm/task_commands.h"
#include "script/vm/unavailable_commands.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/variable_commands.h"

namespace corvane::vm {
namespace {

constexpr ErrorId kUnknownCommand = 900050;

CommandHandler g_table[kCommandCount];

// The compiler never emits a command number that names no command, so a file that does is
// broken.
int8_t CmdUnknown() {
  ReportSystemError(kUnknownCommand);
  return -1;
}

// Slots bound to no command.
constexpr int kUnboundSlots[] = {16, 17, 18, 19, 29, 30, 31,  32,  33,  34,  35,  36,  37,
                                 38, 39, 40, 41, 59, 85, 113, 114, 115, 117, 118, 119, 120};

constexpr int kArgumentsOnly[] = {15, 66, 67, 68, 76, 88, 99, 101};
constexpr int kNoOps[] = {0, 9, 51, 77, 80, 82, 83, 84};

// Every command starts as not yet available; the ones built so far are bound over it (the
// README lists the rest).
template <int... N>
void BindNotYetAvailable(std::integer_sequence<int, N...>) {
  ((g_table[N] = &CmdNotYetAvailable<N>), ...);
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
  BindNotYetAvailable(std::make_integer_sequence<int, kCommandCount>());
  for (int n : kUnboundSlots) g_table[n] = CmdUnknown;
  for (int n : kNoOps) g_table[n] = CmdNop;
  BindArgumentsOnly(std::make_index_sequence<std::size(kArgumentsOnly)>());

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

  g_table[7] = resource::CmdFileRead;
  g_table[8] = resource::CmdFileInfo;
  g_table[20] = resource::CmdFile;
  g_table[21] = resource::CmdFileList;
  g_table[28] = core::CmdFramerate;
  g_table[98] = resource::CmdFileCache;
  g_table[kCommandDimReal] = CmdDimReal;
  g_table[kCommandDimInt] = CmdDimInt;
  g_table[kCommandLet] = CmdLet;
  g_table[kCommandDimStr] = CmdDimStr;

  g_table[kCommandMath] = CmdMath;
  g_table[kCommandCurve] = CmdCurve;
  g_table[kCommandVarOp] = CmdVarOp;
  g_table[kCommandVarInfo] = CmdVarInfo;

  g_table[81] = CmdMessageEnd;
  g_table[94] = CmdScriptInfo;
  g_table[95] = CmdTaskStart;
  g_table[96] = CmdTaskEnd;
  g_table[97] = CmdTaskInfo;
  g_table[108] = CmdMessageLiteral;
  g_table[112] = CmdMessageText;
}

}  // namespace corvane::vm
