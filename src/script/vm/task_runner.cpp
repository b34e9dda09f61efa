// Placeholder bodies so that start-up links while the task runner is being written.
#include "script/vm/task_runner.h"

#include "script/vm/execution_context.h"

namespace corvane::vm {

int CreateTaskTree() { return 0; }
int StartSystemTask() { return 0; }
bool RunFramePasses() { return Exec().quit; }
void DestroyTaskTree() {}

}  // namespace corvane::vm
