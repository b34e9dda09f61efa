// The command table: the handler of every command number, and the VM's own commands.
#include <array>
#include <utility>

#include "runtime/error_report.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/message_commands.h"
#include "script/vm/task_commands.h"
#include "script/vm/unavailable_commands.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/variable_commands.h"

namespace corvane::vm {
namespace {

constexpr runtime::ErrorId kUnknownCommand = 900050;

// Static storage starts every slot at nullptr, so a null slot 0 means the table was never built.
// CommandTable and RegisterCommand test exactly that to build it on first use, and after
// ResetCommandTable no slot is null.
CommandHandler g_table[kCommandCount];
// The "not yet available" handler of each command's slot (nullptr for numbers naming none).
CommandHandler g_not_yet_available[kCommandCount];

// The compiler never emits a command number that names no command, so a file that does is
// broken.
int8_t CmdUnknown() {
  runtime::ReportSystemError(kUnknownCommand);
  return -1;
}

// Commands whose slot only evaluates the arguments (their behaviour is the arguments' effects).
template <CommandId... Ids>
void BindArgumentsOnly() {
  ((g_table[Number(Ids)] = &CmdArgumentsOnly<Number(Ids)>), ...);
}

template <CommandId Id>
int8_t CmdNotYetAvailable() {
  // Arguments are fetched before the not-available error, so a failed fetch reports its own error
  // and returns -1 without it.
  if (FetchArguments(Number(Id)) != 0) return -1;
  return ReportCommandNotAvailable(Number(Id));
}

// The fold instantiates one CmdNotYetAvailable per entry of kCommandIds at compile time and
// records it by command number; numbers with no entry keep nullptr.
template <size_t... I>
void BindNotYetAvailable(std::index_sequence<I...>) {
  ((g_not_yet_available[Number(script::kCommandIds[I].id)] =
        &CmdNotYetAvailable<script::kCommandIds[I].id>),
   ...);
  // Only slots that name a command are overwritten, so the rest keep the CmdUnknown that
  // ResetCommandTable wrote before calling this.
  for (int n = 0; n < kCommandCount; ++n) {
    if (g_not_yet_available[n]) g_table[n] = g_not_yet_available[n];
  }
}

// Runs last in the reset, so these bindings replace the not-yet-available handlers;
// RegisterCommand sees slot 0 already filled and does not start another reset.
void RegisterVmCommands() {
  using enum CommandId;
  for (CommandId id : {NOP, NOP9, PASS, NOP77, NOP80, NOP82, NOP83, NOP84}) {
    RegisterCommand(id, CmdNop);
  }
  BindArgumentsOnly<ARGSONLY15, ARGSONLY66, ARGSONLY67, ARGSONLY68, ARGSONLY76, ARGSONLY88,
                    ARGSONLY99, ARGSONLY101>();

  const std::pair<CommandId, CommandHandler> kHandlers[] = {
      {ELSEIF, CmdElseIf},
      {EXIT, CmdExit},
      {ERRORMODE, CmdErrorMode},
      {GOTO, CmdGoto},
      {GOSUB, CmdGosub},
      {IF, CmdIf},
      {BRANCHEND, CmdBranchEnd},
      {BLOCKBREAK, CmdBlockBreak},
      {BLOCKCONTINUE, CmdBlockContinue},
      {IFEND, CmdIfEnd},
      {LABELCHECK, CmdLabelCheck},
      {LOOP, CmdLoop},
      {LOOPBREAK, CmdLoopBreak},
      {LOOPCONTINUE, CmdLoopContinue},
      {LOOPEND, CmdLoopEnd},
      {RETURN, CmdReturn},
      {WAIT, CmdWait},
      {DIMREAL, CmdDimReal},
      {DIMINT, CmdDimInt},
      {LET, CmdLet},
      {DIMSTR, CmdDimStr},
      {MATH, CmdMath},
      {CURVE, CmdCurve},
      {VAROP, CmdVarOp},
      {VARINFO, CmdVarInfo},
      {MESSAGEEND, CmdMessageEnd},
      {SCRIPTINFO, CmdScriptInfo},
      {TASKSTART, CmdTaskStart},
      {TASKEND, CmdTaskEnd},
      {TASKINFO, CmdTaskInfo},
      {MESSAGELITERAL, CmdMessageLiteral},
      {MESSAGETEXT, CmdMessageText},
  };
  for (const auto& [id, handler] : kHandlers) RegisterCommand(id, handler);
}

}  // namespace

CommandHandler* CommandTable() {
  if (!g_table[0]) ResetCommandTable();
  return g_table;
}

void RegisterCommand(CommandId id, CommandHandler handler) {
  if (!g_table[0]) ResetCommandTable();
  g_table[Number(id)] = handler;
}

bool CommandAvailable(CommandId id) {
  const int n = Number(id);
  // CommandTable builds the table first if needed, which also fills g_not_yet_available, so the
  // comparison never reads an unfilled entry.
  return CommandTable()[n] != g_not_yet_available[n];
}

void ResetCommandTable() {
  // Order matters: unknown-command everywhere, then the not-available handlers over real command
  // numbers, then the VM's own handlers over those. Whatever a subsystem registered before is
  // lost.
  for (CommandHandler& slot : g_table) slot = CmdUnknown;
  BindNotYetAvailable(std::make_index_sequence<std::size(script::kCommandIds)>());
  RegisterVmCommands();
}

}  // namespace corvane::vm
