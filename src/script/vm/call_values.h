// The integer parameters (system variable 53) and integer results (60) of the running task's
// current call level, read inline: calls read them on every pass, and the reader through the
// table of direct readers costs more than the read itself.
#pragma once
#include <cstdint>

#include "script/vm/execution_context.h"
#include "script/vm/task.h"

namespace corvane::vm {

constexpr int32_t kIntParamVariable = 53;
constexpr int32_t kIntResultVariable = 60;

// Integer parameter or result `element` of the current level (frame [call depth]): 0 when no task
// runs, the frame was never used, or the element lies outside 0..count (and outside the 16 values
// a frame holds, whatever count a damaged instruction recorded).
[[gnu::always_inline]] inline int64_t RunningCallInteger(int32_t number, int64_t element) {
  const ScriptTask* task = Exec().running_task;
  if (task == nullptr) return 0;
  const uint32_t depth = static_cast<uint32_t>(int32_t(task->call_depth));
  if (depth >= uint32_t(kMaxCallDepth)) return 0;
  const CallFrame* frame = task->call_stack[depth].get();
  if (frame == nullptr) return 0;
  const bool result = number == kIntResultVariable;
  const uint32_t count = result ? frame->int_result_flags.count : frame->int_param_flags.count;
  const uint64_t last = count < uint32_t(kCallValueCount) ? count : uint32_t(kCallValueCount);
  if (static_cast<uint64_t>(element) > last) return 0;
  return result ? frame->int_results[element] : frame->int_params[element];
}

// The direct readers of 53 and 60 that the system variables install (RunningCallInteger).
int64_t ReadIntParamDirect(int32_t number, int64_t element);
int64_t ReadIntResultDirect(int32_t number, int64_t element);

// True while the installed direct readers of 53 and 60 are the two above (kept by
// SetSystemVariableHooks and SetDirectIntegerReaders).
extern bool g_call_values_inline;

// Whether a read of an integer system variable may use RunningCallInteger instead of its reader.
[[gnu::always_inline]] inline bool InlineCallInteger(int32_t number) {
  return (number == kIntParamVariable || number == kIntResultVariable) && g_call_values_inline;
}

}  // namespace corvane::vm
