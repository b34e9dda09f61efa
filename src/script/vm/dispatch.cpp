#include "script/vm/dispatch.h"

#include <new>

#include "platform/platform.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "runtime/object_tree.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "script/vm/fast_ops.h"
#include "script/vm/pause_gate.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;

// The break-out check looks at the mouse once per this many instructions.
constexpr uint64_t kBreakOutCheckInterval = 1024;
constexpr int kCornerMargin = 8;
constexpr uint8_t kAllCorners = 0x0F;

struct DispatchState {
  bool developer_break_out = false;
  uint64_t instruction_counter = 0;
  uint8_t corners_seen = 0;
  MessageBufferReset reset_messages = nullptr;
};

DispatchState& State() {
  static DispatchState state;
  return state;
}

// A script that never yields cannot be stopped from inside; a developer moves the mouse through
// the four desktop corners to be asked whether to end the run.
void CheckBreakOut() {
  DispatchState& s = State();
  platform::Platform& os = platform::Get();
  platform::Point p = os.MouseScreenPosition();
  platform::Size desk = os.DesktopSize();
  int right = desk.width - 1 - kCornerMargin;
  int bottom = desk.height - 1 - kCornerMargin;
  if (p.x <= kCornerMargin && p.y <= kCornerMargin) {
    s.corners_seen |= 1;
  } else if (p.x <= kCornerMargin && p.y >= bottom) {
    s.corners_seen |= 2;
  } else if (p.x >= right && p.y <= kCornerMargin) {
    s.corners_seen |= 4;
  } else if (p.x >= right && p.y >= bottom) {
    s.corners_seen |= 8;
  }
  if (s.corners_seen != kAllCorners) return;
  s.corners_seen = 0;
  auto answer =
      ShowMessage(Sjis("[デバッグ機能]"), platform::MessageBoxKind::kYesNo,
                  platform::MessageBoxIcon::kInformation, "%s",
                  Sjis("マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。"
                       "よろしいですか？")
                      .c_str());
  if (answer == platform::MessageBoxAnswer::kYes) runtime::QuitFlag() = true;
}

// Past the last instruction of its script a task has nothing more to run: a task started by a
// script ends, the system task ends the program normally.
void RanOffTheEnd(ObjectNode* node, ScriptTask* task) {
  if (task->system_task) {
    runtime::QuitFlag() = true;
  } else {
    EndTask(node);
  }
}

// Runs the task's instructions until a handler yields or the quit flag is set. The program
// counter is advanced before the call, so a handler that jumps simply stores the new value.
template <bool kDeveloper>
void DispatchLoop(ObjectNode* node, ScriptTask* task) {
  ExecutionContext& exec = Exec();
  for (;;) {
    int32_t pc = task->pc;
    if constexpr (!kDeveloper) {
      // Instructions the fast executor knows run there; it stops at the first one it does not
      // run, which the handler below runs from the start.
      if (task->fast_ops != nullptr &&
          static_cast<uint32_t>(pc) < static_cast<uint32_t>(task->instruction_count) &&
          task->fast_ops[pc].kind != FastKind::kGeneric && HandlerTableSelector() == 1) {
        RunFastOps(task);
        if (runtime::QuitFlag()) return;
        pc = task->pc;
      }
    }
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(task->instruction_count)) {
      RanOffTheEnd(node, task);
      return;
    }
    exec.current_pc = pc;
    exec.current_arg_count = task->arg_counts[pc];
    task->pc = pc + 1;
    int8_t result = task->handlers[HandlerTableSelector()][pc]();
    if (runtime::QuitFlag() || result != 0) {
      exec.last_result = result;
      return;
    }
    if constexpr (kDeveloper) {
      if (++State().instruction_counter % kBreakOutCheckInterval == 0) {
        CheckBreakOut();
        if (runtime::QuitFlag()) return;
      }
    }
  }
}

// Counts the task's waits down; true while it is still waiting.
bool StillWaiting(ScriptTask* task) {
  if (task->wait_frames != 0) --task->wait_frames;
  if (task->wait_until != 0) {
    uint32_t now = platform::Get().TimeMs();
    // The clock wraps; the signed distance tells whether the end time has come.
    if (static_cast<int32_t>(now - task->wait_until) >= 0) task->wait_until = 0;
  }
  return task->wait_frames != 0 || task->wait_until != 0;
}

void RunTask(ObjectNode* node, ScriptTask* task) {
  ExecutionContext& exec = Exec();
  exec.running_task = task;
  exec.running_node = node;
  task->pass_stamp = exec.pass_counter;
  if (task->message_reset_pending) {
    task->message_reset_pending = 0;
    if (State().reset_messages) State().reset_messages();
  }
  if (StillWaiting(task)) return;
  exec.last_result = 0;
  if (runtime::QuitFlag()) return;
  // An allocation that fails anywhere in a command ends the run with 100010, so that shutdown
  // and the variable dump still happen, instead of taking the process down.
  try {
    if (State().developer_break_out) {
      DispatchLoop<true>(node, task);
    } else {
      DispatchLoop<false>(node, task);
    }
  } catch (const std::bad_alloc&) {
    exec.last_result = -1;
    runtime::OnAllocationFailure();
    try {
      runtime::ReportScriptError(kErrorOutOfMemory);
    } catch (const std::bad_alloc&) {
      runtime::QuitFlag() = true;  // not even the report fits: end the run all the same
    }
  }
}

}  // namespace

int RunTaskTree(ObjectNode* node) {
  ExecutionContext& exec = Exec();
  int64_t count = node->child_count;
  // Children are visited by position from the last to the first. While no child list changed,
  // the next position's child is the previous sibling of the one just visited, so a frame walks
  // a group in linear time; after a change it is counted from the head again.
  ObjectNode* visited = nullptr;
  uint64_t version_at_visit = 0;
  for (int64_t i = count; i >= 1; --i) {
    if (runtime::QuitFlag()) break;
    ObjectNode* child = visited && version_at_visit == TreeStructureVersion()
                            ? visited->prev_sibling
                            : NthChild(node, i);
    visited = child;
    version_at_visit = TreeStructureVersion();
    if (!child) continue;
    if (exec.rerun_request == 0 && exec.resume_key != 0) {
      if (child->order_key > exec.resume_key) continue;
      exec.resume_key = 0;
    }
    ScriptTask* task = TaskOf(child);
    if (!task || !task->enabled || !task->active) continue;
    if (child->is_group) {
      RunTaskTree(child);
      continue;
    }
    RunTask(child, task);
  }
  return 0;
}

bool RunFrame() {
  ExecutionContext& exec = Exec();
  ObjectNode* root = TaskTreeRoot();
  UpdatePauseState();
  if (root) {
    do {
      exec.rerun_request = 0;
      ++exec.pass_counter;
      RunTaskTree(root);
    } while (!runtime::QuitFlag() && exec.rerun_request != 0);
  }
  exec.running_task = nullptr;
  exec.running_node = nullptr;
  FreeEndedTasks();
  return runtime::QuitFlag();
}

void SetDeveloperBreakOut(bool on) {
  State().developer_break_out = on;
}
void SetMessageBufferReset(MessageBufferReset reset) {
  State().reset_messages = reset;
}

void ResetDispatchState() {
  DispatchState& s = State();
  s.instruction_counter = 0;
  s.corners_seen = 0;
}

}  // namespace corvane::vm
