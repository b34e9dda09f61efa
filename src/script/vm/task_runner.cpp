/*
 * Connects start-up and the frame step to the task system. CreateTaskTree installs the script
 * position provider used by error reports, sets the developer break-out and the message buffer,
 * and then builds the tree nodes. StartSystemTask comes after it, because it looks up the task
 * "SYSTEM" under the tree root.
 */
#include "script/vm/task_runner.h"

#include "runtime/error_report.h"
#include "runtime/object_tree.h"
#include "script/vm/dispatch.h"
#include "script/vm/execution_context.h"
#include "script/vm/message_buffer.h"
#include "script/vm/script_files.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

constexpr runtime::ErrorId kUnknownLabel = 108180;

// Script errors name the running task's script and the line of the instruction being executed.
bool RunningScriptPosition(runtime::ScriptPosition* out) {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  // Without a running task or a line table there is no position, and the report names none.
  if (!task || !task->line_numbers) return false;
  std::string_view name = Scripts().script_name(task->script_number);
  // An unnamed script gives no position either.
  if (name.empty()) return false;
  out->script_name.assign(name);
  out->line = (exec.current_pc >= 0 && exec.current_pc < task->instruction_count)
                  ? task->line_numbers[exec.current_pc]
                  : 1;
  return true;
}

}  // namespace

int CreateTaskTree() {
  runtime::SetScriptPositionProvider(RunningScriptPosition);
  SetDeveloperBreakOut(script::Config().developer_mode);
  InstallMessageBuffer();
  return CreateTaskTreeNodes();
}

int StartSystemTask() {
  ObjectNode* root = TaskTreeRoot();
  ScriptTask* system = TaskOf(root ? Resolve(root, "SYSTEM", ResolveMode::kLeaf) : nullptr);
  if (!system) return -1;
  static constexpr char kStartLabel[] = "SYSTEM_START";
  int32_t label = Scripts().find_label(kStartLabel);
  // A missing start label is reported as a system error that names the label.
  if (label < 0) {
    runtime::ReportSystemError(kUnknownLabel, true, {kStartLabel});
    return -1;
  }
  return JumpToLabel(system, label) ? 0 : -1;
}

bool RunFramePasses() {
  return RunFrame();
}

void DestroyTaskTree() {
  DestroyTaskTreeNodes();
}

}  // namespace corvane::vm
