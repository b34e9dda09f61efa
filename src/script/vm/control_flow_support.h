// Helpers shared by the control-flow handlers: the running task, the records of the instruction
// being executed, and the errors every construct reports the same way.
#pragma once
#include <cstdint>

#include "script/vm/argument_access.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"

namespace corvane::vm::flow {

// Command numbers used in error texts.
enum Command : int {
  kNop = 0,
  kElseIf = 11,
  kExit = 13,
  kErrorMode = 14,
  kGoto = 42,
  kGosub = 43,
  kIf = 44,
  kBranchEnd = 45,
  kBlockBreak = 46,
  kBlockContinue = 47,
  kIfEnd = 48,
  kLabelCheck = 52,
  kLoop = 55,
  kLoopBreak = 56,
  kLoopContinue = 57,
  kLoopEnd = 58,
  kReturn = 79,
  kWait = 104,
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

}  // namespace corvane::vm::flow
