// The pass counter of the running task's innermost loop (system variable 48). Loops read it on
// every pass, so the compiled forms read it inline whenever its reader is this one.
#pragma once
#include <cstdint>

#include "script/vm/execution_context.h"
#include "script/vm/task.h"

namespace corvane::vm {

constexpr int32_t kLoopPassVariable = 48;

inline int64_t RunningLoopPass() {
  const ScriptTask* task = Exec().running_task;
  if (!task || task->loop_depth <= 0 || task->loop_depth > kMaxLoopDepth) return 0;
  const LoopFrame* loop = task->loop_stack[task->loop_depth - 1].get();
  return loop ? loop->pass : 0;
}

// The direct reader of 48 that the system variables install (RunningLoopPass).
int64_t ReadLoopPassDirect(int32_t number, int64_t element);

// True while the installed direct reader of 48 is ReadLoopPassDirect (kept by
// SetSystemVariableHooks and SetDirectIntegerReaders).
extern bool g_loop_pass_inline;

}  // namespace corvane::vm
