#include "script/vm/execution_context.h"

namespace corvane::vm {

ExecutionContext& Exec() {
  static ExecutionContext context;
  return context;
}

void ResetExecutionContext() {
  Exec() = ExecutionContext{};
}

}  // namespace corvane::vm
