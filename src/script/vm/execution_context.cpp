#include "script/vm/execution_context.h"

namespace corvane::vm {

ExecutionContext g_execution_context;

void ResetExecutionContext() {
  Exec() = ExecutionContext{};
}

}  // namespace corvane::vm
