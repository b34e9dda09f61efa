// Helpers shared by the control-flow handlers: the running task, the records of the instruction
// being executed, and the errors every construct reports the same way.
#pragma once
#include <cstdint>

#include "script/format/command_ids.h"
#include "script/format/script_file_formats.h"
#include "script/vm/argument_access.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"

namespace corvane::vm::flow {

// Command numbers used in error texts.
enum Command : int {
  kNop = script::Number(script::CommandId::NOP),
  kElseIf = script::Number(script::CommandId::ELSEIF),
  kExit = script::Number(script::CommandId::EXIT),
  kErrorMode = script::Number(script::CommandId::ERRORMODE),
  kGoto = script::Number(script::CommandId::GOTO),
  kGosub = script::Number(script::CommandId::GOSUB),
  kIf = script::Number(script::CommandId::IF),
  kBranchEnd = script::Number(script::CommandId::BRANCHEND),
  kBlockBreak = script::Number(script::CommandId::BLOCKBREAK),
  kBlockContinue = script::Number(script::CommandId::BLOCKCONTINUE),
  kIfEnd = script::Number(script::CommandId::IFEND),
  kLabelCheck = script::Number(script::CommandId::LABELCHECK),
  kLoop = script::Number(script::CommandId::LOOP),
  kLoopBreak = script::Number(script::CommandId::LOOPBREAK),
  kLoopContinue = script::Number(script::CommandId::LOOPCONTINUE),
  kLoopEnd = script::Number(script::CommandId::LOOPEND),
  kReturn = script::Number(script::CommandId::RETURN),
  kWait = script::Number(script::CommandId::WAIT),
};

inline ScriptTask* Task() {
  return Exec().running_task;
}

// Record k (from 1) of the instruction being executed, or nullptr when it has fewer records.
inline const script::ArgRecord* Record(int k) {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  if (k < 1 || k > task->arg_counts[exec.current_pc]) return nullptr;
  return &task->arg_records[exec.current_pc][k - 1];
}

// The compiled form of record k's expression, or nullptr.
inline const CompiledExpression* CompiledRecord(int k) {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  const CompiledExpression* compiled = CompiledRecordsOf(task, exec.current_pc);
  if (compiled == nullptr || k < 1 || k > task->arg_counts[exec.current_pc]) return nullptr;
  return compiled + (k - 1);
}

// The jump target a record carries in its length field (0 when the record is missing).
inline int32_t Target(int k) {
  const script::ArgRecord* record = Record(k);
  return record ? static_cast<int32_t>(record->expr_length) : 0;
}

// Record k evaluated with the integer entry of its selector (0 when missing).
int64_t EvaluateRecord(int k);

// 101300: command without its construct (command, command, opener). Returns -1.
int8_t ReportUnmatched(int command, int opener);
// 101600: nesting too deep (construct, construct, limit). Returns -1.
int8_t ReportTooDeep(int construct, int limit);

// The count argument of the break and continue commands: id 0, default 1.
int64_t CountArgument();

// The generic fetch of a break or continue command's arguments and its count.
bool FetchCountArguments(int command, int64_t* n);

// Fetches the arguments of a break or continue command and stores its count in n; false after
// a failed fetch. The usual form has no records: it skips the generic fetch.
inline bool FetchCount(int command, int64_t* n) {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  if (task->arg_records != nullptr && task->arg_counts[exec.current_pc] == 0) {
    ClearArguments();
    *n = 1;
    return true;
  }
  return FetchCountArguments(command, n);
}

// Moves the task to a label's instruction, switching script when it lies in another one.
inline bool GoToInstruction(ScriptTask* task, const script::LabelRecord& label) {
  if (label.script != task->script_number) {
    if (!SwitchScript(task, label.script)) return false;
  }
  task->pc = label.instruction;
  return true;
}

}  // namespace corvane::vm::flow
