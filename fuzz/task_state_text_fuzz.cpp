// The task state text that TASKSTART reads from a script's string, from any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/vm/task_state_text.h"

namespace {

using corvane::vm::CallFrame;
using corvane::vm::ParseTaskStateText;
using corvane::vm::ScriptTask;
using corvane::vm::StateTextStatus;
using corvane::vm::TaskControlState;

// A task holding exactly the parsed state.
void Fill(const TaskControlState& state, ScriptTask* task) {
  // Each depth is the matching vector's size and is set before its slots are filled, so the task
  // holds exactly the parsed blocks, calls and loops.
  task->block_depth = int8_t(state.blocks.size());
  for (size_t i = 0; i < state.blocks.size(); ++i) task->Block(int(i)) = state.blocks[i];
  task->call_depth = int8_t(state.calls.size());
  for (size_t i = 0; i < state.calls.size(); ++i) {
    CallFrame& frame = task->Call(int(i));
    frame.saved_block_depth = state.calls[i].saved_block_depth;
    frame.saved_loop_depth = state.calls[i].saved_loop_depth;
    frame.return_pc = state.calls[i].return_pc;
    frame.return_script = state.calls[i].return_script;
  }
  task->loop_depth = int8_t(state.loops.size());
  for (size_t i = 0; i < state.loops.size(); ++i) task->Loop(int(i)) = state.loops[i];
  task->message_number = state.message_number;
  task->pc = state.pc;
}

}  // namespace

// Only text the parser accepts is checked; its state goes into a task, is written back out with
// the script name and parsed again, and any refusal or difference traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TaskControlState state;
  if (ParseTaskStateText(text, &state) != StateTextStatus::kOk) return 0;
  // Whatever was accepted writes back to a text that parses to the same state.
  ScriptTask task;
  Fill(state, &task);
  // The script name is not part of the task, so it is passed to the writer beside it.
  const std::string written = corvane::vm::WriteTaskStateText(task, state.script_name);
  TaskControlState again;
  if (ParseTaskStateText(written, &again) != StateTextStatus::kOk) __builtin_trap();
  // Blocks and calls are compared by count only, while loops are also compared entry by entry
  // below; the equal sizes checked here keep that indexing of again.loops in range.
  if (again.blocks.size() != state.blocks.size() || again.calls.size() != state.calls.size() ||
      again.loops.size() != state.loops.size() || again.pc != state.pc ||
      again.message_number != state.message_number || again.script_name != state.script_name) {
    __builtin_trap();
  }
  for (size_t i = 0; i < state.loops.size(); ++i) {
    if (again.loops[i].pass != state.loops[i].pass ||
        again.loops[i].count != state.loops[i].count) {
      __builtin_trap();
    }
  }
  return 0;
}
