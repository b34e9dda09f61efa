// TASKSTART and TASKEND: creating, restarting, re-ordering and ending tasks.
#include "script/vm/task_commands.h"

#include "runtime/error_report.h"
#include "runtime/object_tree.h"
#include "script/format/command_defs.h"
#include "script/vm/control_flow.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "script/vm/task.h"
#include "script/vm/task_commands_support.h"
#include "script/vm/task_state_text.h"

namespace corvane::vm {
using namespace taskcmd;

namespace {

constexpr runtime::ErrorId kNoSuchTask = 101400;
constexpr runtime::ErrorId kSystemTaskCannotEnd = 101420;

// TASKSTART argument ids.
enum : int {
  kPathId = 0,
  kEnabledId = 1,
  kActiveId = 2,
  kOrderId = 3,
  kFirstIntParamId = 4,    // 4..13: integer parameters 1..10
  kFirstRealParamId = 14,  // 14..23: real parameters 1..10
  kLabelId = 34,
  kStateId = 35,
  kImmediateId = 37,
};
constexpr int kStartParams = 10;

// Operators of the order key argument.
enum : int32_t { kAssign = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4 };

// The order key after applying the operator of the order argument to the node's key (1 for a
// task still to be created). The arithmetic is 32-bit; subtracting, multiplying and dividing
// never leave a key below 1.
int64_t NewOrderKey(const ObjectNode* node, int32_t op, int64_t v) {
  int32_t key = node ? int32_t(uint32_t(uint64_t(node->order_key))) : 1;
  uint32_t k = uint32_t(key), w = uint32_t(uint64_t(v));
  int32_t result = key;
  switch (op) {
    case kAssign:
      result = int32_t(w);
      break;
    case kAdd:
      result = int32_t(k + w);
      break;
    case kSubtract:
      result = int32_t(k - w);
      break;
    case kMultiply:
      result = int32_t(k * w);
      break;
    case kDivide:
      if (v != 0) result = int32_t(uint32_t(uint64_t(int64_t(key) / v)));
      break;
    default:
      break;
  }
  if ((op == kSubtract || op == kMultiply || op == kDivide) && result <= 0) result = 1;
  return result;
}

// Points the task at a label with fresh start parameters. The block, loop and call stacks are
// left as they are.
bool StartAtLabel(ScriptTask* task, int32_t label_index) {
  const script::LabelRecord* label = Scripts().label(label_index);
  if (!label) return false;
  if (label->script != task->script_number || !task->handlers[1]) {
    if (!SwitchScript(task, label->script)) return false;
  }
  task->pc = label->instruction;
  for (int i = 0; i < kCallValueCount; ++i) {
    task->int_params[i] = 0;
    task->real_params[i] = 0.0;
    task->string_params[i].clear();
  }
  for (int i = 0; i < kStartParams; ++i) {
    int position = Given(kFirstIntParamId + i);
    if (position) task->int_params[i] = Integer(position);
    position = Given(kFirstRealParamId + i);
    if (position) task->real_params[i] = double(Integer(position));
  }
  return true;
}

}  // namespace

int8_t CmdTaskStart() {
  if (FetchArguments(kTaskStart) != 0) return -1;
  ExecutionContext& exec = Exec();
  TaskPath target;
  int path_position = Given(kPathId);
  if (path_position) {
    if (!ResolveTaskPath(kTaskStart, Text(path_position), &target)) return -1;
  } else {
    target.node = exec.running_node;
  }
  ObjectNode* node = target.node;

  int order_position = Given(kOrderId);
  bool immediate = Given(kImmediateId) != 0;
  int64_t key = 1;
  if (order_position && !immediate) {
    key = NewOrderKey(node, Operator(order_position), Integer(order_position));
    if (node && node->parent) ReinsertNode(node->parent, node, key);
  }

  int label_position = Given(kLabelId);
  if (!node && !label_position) {
    runtime::ReportScriptError(kNoSuchTask, true, {script::CommandName(kTaskStart), target.path});
    return -1;
  }
  if (label_position) {
    int32_t label = LookUpLabel(Text(label_position));
    if (label < 0) return -1;
    if (!node) node = CreateTask(target.path, false, key);
    if (!node || !StartAtLabel(TaskOf(node), label)) return -1;
  }
  ScriptTask* task = TaskOf(node);
  if (!task) return -1;

  if (int position = Given(kEnabledId)) task->enabled = uint8_t(Integer(position));
  if (int position = Given(kActiveId)) task->active = uint8_t(Integer(position));
  if (int position = Given(kStateId)) {
    if (!RestoreTaskState(task, std::string_view(Text(position), TextLength(position)),
                          kTaskStart)) {
      return -1;
    }
  }
  if (immediate) {
    exec.rerun_request = 1;
    if (order_position) exec.resume_key = Integer(order_position);
  }
  return 0;
}

int8_t CmdTaskEnd() {
  if (FetchArguments(kTaskEnd) != 0) return -1;
  ExecutionContext& exec = Exec();
  ObjectNode* node = exec.running_node;
  int path_position = Given(0);
  TaskPath target;
  if (path_position) {
    if (!ResolveTaskPath(kTaskEnd, Text(path_position), &target)) return -1;
    node = target.node;
    if (!node) {
      runtime::ReportScriptError(kNoSuchTask, true, {script::CommandName(kTaskEnd), target.path});
      return -1;
    }
  }
  ScriptTask* task = TaskOf(node);
  if (!task) return -1;
  if (task->system_task) {
    runtime::ReportScriptError(kSystemTaskCannotEnd, true, {script::CommandName(kTaskEnd)});
    return -1;
  }
  EndTask(node);
  // A task that ended itself must not be touched by the runner again.
  return node == exec.running_node ? -1 : 0;
}

}  // namespace corvane::vm
