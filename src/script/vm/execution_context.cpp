/*
 * Holds the process's single execution context and resets it with the runtime's quit flag.
 */
#include "script/vm/execution_context.h"

#include "runtime/run_control.h"

namespace corvane::vm {

ExecutionContext g_execution_context;

void ResetExecutionContext() {
  Exec() = ExecutionContext{};
  runtime::QuitFlag() = false;
}

}  // namespace corvane::vm
