// WAIT, EXIT, ERRORMODE and the commands that do nothing, plus the helpers the control-flow
// handlers share.
#include <cstring>

#include "platform/platform.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/command_defs.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/evaluator.h"

namespace corvane::vm {
using namespace flow;

namespace {

constexpr runtime::ErrorId kUnmatchedConstruct = 101300;
constexpr runtime::ErrorId kNestedTooDeeply = 101600;

// ERRORMODE argument id k sets the switch of command k - 2.
constexpr int kFirstSwitchArgument = 3;
// Argument id 3 sets on[1], id 4 sets on[2], and so on; ids below 3 set no switch.
constexpr int kSwitchArgumentOffset = 2;

// One byte per command, 1 for every command at start-up.
struct ErrorSwitches {
  uint8_t on[kCommandCount];
  // memset fills each byte with 1, so every switch starts on.
  ErrorSwitches() { std::memset(on, 1, sizeof on); }
};
ErrorSwitches& Switches() {
  // A function-local static is constructed on its first call, so the start-up state is in place
  // whenever a switch is first read or set.
  static ErrorSwitches switches;
  return switches;
}

}  // namespace

namespace flow {

int64_t EvaluateRecord(int k) {
  const script::ArgRecord* record = Record(k);
  if (!record) return 0;
  return EvalIntegerBySelector(record->selector, Task()->expression_data + record->expr_offset,
                               record->expr_length, CompiledRecord(k));
}

// The command name fills both of the first two parameters of the error text; the opener fills the
// third.
int8_t ReportUnmatched(int command, int opener) {
  std::string_view name = script::CommandName(command);
  runtime::ReportScriptError(kUnmatchedConstruct, true, {name, name, script::CommandName(opener)});
  return -1;
}

int8_t ReportTooDeep(int construct, int limit) {
  std::string_view name = script::CommandName(construct);
  runtime::ReportScriptError(kNestedTooDeeply, true, {name, name, limit});
  return -1;
}

int64_t CountArgument() {
  int position = Given(0);
  // Without argument id 0 the count defaults to 1, so a bare break or continue acts on one level.
  return position ? Integer(position) : 1;
}

bool FetchCountArguments(int command, int64_t* n) {
  if (FetchArguments(command) != 0) return false;
  *n = CountArgument();
  return true;
}

}  // namespace flow

int8_t CmdNop() {
  return 0;
}

int8_t CmdWait() {
  if (FetchArguments(kWait) != 0) return -1;
  ScriptTask* task = Task();
  // Frames take precedence: a non-zero frame count sets only wait_frames, and the millisecond
  // argument is then never read. Returning 1 yields the task; with both zero it goes on at once.
  int64_t frames = Integer(Given(0));
  if (frames != 0) {
    task->wait_frames = static_cast<int32_t>(static_cast<uint32_t>(frames));
    return 1;
  }
  int64_t ms = Integer(Given(1));
  if (ms != 0) {
    task->wait_until = platform::Get().TimeMs() + static_cast<uint32_t>(ms);
    return 1;
  }
  return 0;
}

int8_t CmdExit() {
  if (FetchArguments(kExit) != 0) return -1;
  int position = Given(0);
  // The restart switch changes only when argument 0 is given, keeping its low 8 bits; the quit
  // flag is set in every case.
  if (position) runtime::SetRestartSwitch(static_cast<uint8_t>(Integer(position)));
  runtime::QuitFlag() = true;
  return 0;
}

int8_t CmdErrorMode() {
  if (FetchArguments(kErrorMode) != 0) return -1;
  // Only given arguments change a switch; absent ones leave that command's current setting.
  for (int id = kFirstSwitchArgument; id < kPresenceEntries; ++id) {
    int position = Given(id);
    if (position) {
      Switches().on[id - kSwitchArgumentOffset] = static_cast<uint8_t>(Integer(position));
    }
  }
  return 0;
}

uint8_t CommandErrorSwitch(int command) {
  // Numbers outside the table read as on.
  if (command < 0 || command >= kCommandCount) return 1;
  return Switches().on[command];
}

void ResetCommandErrorSwitches() {
  Switches() = ErrorSwitches{};
}

}  // namespace corvane::vm
