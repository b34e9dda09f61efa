// TASKINFO and SCRIPTINFO: one fact about a task or the script list into a variable.
#include <iterator>

#include "runtime/object_tree.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "script/vm/task.h"
#include "script/vm/task_commands.h"
#include "script/vm/task_commands_support.h"
#include "script/vm/task_state_text.h"

namespace corvane::vm {
using namespace taskcmd;

namespace {

// TASKINFO argument ids: the task path, the output variable, then one id per fact.
enum TaskFact : int {
  kPathId = 0,
  kOutputId = 1,
  kExists = 2,
  kEnabled = 3,
  kActive = 4,
  kOrderKey = 5,
  kScriptName = 6,
  kScriptNumber = 7,
  kLine = 8,
  kTopScriptName = 9,
  kTopScriptNumber = 10,
  kTopLine = 11,
  kMessageNumber = 12,
  kMessageSubNumber = 13,
  kBlockDepth = 16,
  kCallDepth = 17,
  kLoopDepth = 18,
  kStateText = 19,
};

// When several facts are asked for, the first of this order wins.
constexpr TaskFact kFactOrder[] = {
    kExists,    kEnabled,      kActive,          kOrderKey,         kScriptName, kTopScriptName,
    kLine,      kTopLine,      kMessageNumber,   kMessageSubNumber, kBlockDepth, kCallDepth,
    kLoopDepth, kScriptNumber, kTopScriptNumber, kStateText,
};

// SCRIPTINFO argument ids.
enum : int {
  kScriptNameId = 0,
  kCountId = 1,
  kValueId = 2,
  kEmoteId = 3,
  kIndexId = 4,
  kScriptOutputId = 5,
};

// The line of instruction pc of the task's script, 0 when there is none.
int64_t LineAt(const ScriptTask& task, int64_t pc) {
  if (!task.line_numbers || pc < 0 || pc >= task.instruction_count) return 0;
  return task.line_numbers[pc];
}

// The running task is inside the instruction being executed; any other task last executed the
// instruction before its program counter.
int64_t CurrentLine(const ScriptTask& task) {
  const ExecutionContext& exec = Exec();
  return LineAt(task, &task == exec.running_task ? exec.current_pc : int64_t(task.pc) - 1);
}

// The outermost call level: frame 0's return point when a call is active.
const CallFrame* OutermostCall(const ScriptTask& task) {
  return task.call_depth > 0 ? task.call_stack[0].get() : nullptr;
}
int64_t TopScriptNumber(const ScriptTask& task) {
  const CallFrame* top = OutermostCall(task);
  return top ? top->return_script : task.script_number;
}

bool StoreFact(TaskFact fact, const ObjectNode& node, const ScriptTask& task, int out) {
  switch (fact) {
    case kExists:
      return StoreIntegerAt(out, 1);
    case kEnabled:
      return StoreIntegerAt(out, task.enabled);
    case kActive:
      return StoreIntegerAt(out, task.active);
    case kOrderKey:
      return StoreIntegerAt(out, node.order_key);
    case kScriptName:
      return StoreTextAt(out, Scripts().script_name(task.script_number));
    case kTopScriptName:
      return StoreTextAt(out, Scripts().script_name(int32_t(TopScriptNumber(task))));
    case kLine:
      return StoreIntegerAt(out, CurrentLine(task));
    case kTopLine: {
      const CallFrame* top = OutermostCall(task);
      return StoreIntegerAt(out, top ? top->call_line : CurrentLine(task));
    }
    case kMessageNumber:
      return StoreIntegerAt(out, task.message_number);
    case kMessageSubNumber:
      return StoreIntegerAt(out, task.message_sub_number);
    case kBlockDepth:
      return StoreIntegerAt(out, task.block_depth);
    case kCallDepth:
      return StoreIntegerAt(out, task.call_depth);
    case kLoopDepth:
      return StoreIntegerAt(out, task.loop_depth);
    case kScriptNumber:
      return StoreIntegerAt(out, task.script_number);
    case kTopScriptNumber:
      return StoreIntegerAt(out, TopScriptNumber(task));
    case kStateText:
      return StoreTextAt(out, WriteTaskStateText(task, Scripts().script_name(task.script_number)));
    default:
      return true;
  }
}

}  // namespace

int8_t CmdTaskInfo() {
  if (FetchArguments(kTaskInfo) != 0) return -1;
  const ExecutionContext& exec = Exec();
  int out = Given(kOutputId);
  ObjectNode* node = exec.running_node;
  if (int path_position = Given(kPathId)) {
    TaskPath target;
    if (!ResolveTaskPath(kTaskInfo, Text(path_position), &target, true)) return -1;
    node = target.node;
  }
  const ScriptTask* task = TaskOf(node);
  if (!task) {
    StoreZeroAt(out);
    return 0;
  }
  for (TaskFact fact : kFactOrder) {
    if (Given(fact)) {
      StoreFact(fact, *node, *task, out);
      break;
    }
  }
  return 0;
}

int8_t CmdScriptInfo() {
  if (FetchArguments(kScriptInfo) != 0) return -1;
  int out = Given(kScriptOutputId);
  int index_position = Given(kIndexId);
  int64_t k = Integer(index_position);
  int32_t count = script::ScriptCount();
  if (Given(kCountId)) {
    StoreIntegerAt(out, count);
  } else if (Given(kValueId)) {
    bool listed = index_position && k >= 1 && k <= count;
    StoreIntegerAt(out, listed ? script::ScriptValue(int32_t(k - 1)) : 0);
  } else if (Given(kScriptNameId)) {
    bool known = index_position && k >= 1 && k - 1 <= count;
    StoreTextAt(out, known ? Scripts().script_name(int32_t(k - 1)) : std::string_view());
  } else if (Given(kEmoteId)) {
    StoreIntegerAt(out, 0);  // no animated-character driver is in use
  } else {
    StoreZeroAt(out);
  }
  return 0;
}

}  // namespace corvane::vm
