// The process-wide execution context that command handlers read: which task runs, which
// instruction is being executed, the pass and frame counters. The quit flag is the runtime's
// (runtime/run_control.h).
#pragma once
#include <cstdint>

namespace corvane {
struct ObjectNode;
}

namespace corvane::vm {

struct ScriptTask;

struct ExecutionContext {
  ScriptTask* running_task = nullptr;
  ObjectNode* running_node = nullptr;
  int32_t current_pc = 0;          // the instruction being executed (before the increment)
  uint8_t current_arg_count = 0;   // its argument count
  int64_t pass_counter = 0;        // +1 per pass over the task tree
  int64_t frame_step_counter = 0;  // +1 per frame step
  int8_t last_result = 0;          // result of the last handler
  int64_t rerun_request = 0;       // non-zero: walk the task tree again in this frame
  int64_t resume_key = 0;          // with a re-run: skip tasks whose order key is above it
};

// One per process; read on every instruction, so the accessor is inline.
extern ExecutionContext g_execution_context;
inline ExecutionContext& Exec() {
  return g_execution_context;
}

// Back to the state of a fresh process (tests and restarts run several games in one process).
void ResetExecutionContext();

}  // namespace corvane::vm
