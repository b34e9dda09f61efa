// Script tasks: independent execution contexts with their own program counter, block, loop and
// call stacks and wait state. Every task is a node of the task tree (an ObjectTree); group nodes
// carry a task record too, whose run switches apply to everything below them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/vm/command_handler.h"

namespace corvane {
struct ObjectNode;
}
namespace corvane::script {
struct ArgRecord;
struct ScriptProgram;
struct LabelRecord;
}  // namespace corvane::script

namespace corvane::vm {

struct CallSite;
struct CompiledExpression;
struct FastOp;

constexpr int kMaxBlockDepth = 128;
constexpr int kMaxLoopDepth = 64;
constexpr int kMaxCallDepth = 64;
constexpr int kCallValueCount = 16;  // parameters and results per kind, numbered 1..16
constexpr int64_t kDefaultTaskOrderKey = 100;

struct BlockFrame {
  int8_t saved_loop_depth = 0;
  int32_t start_pc = 0;  // the IF that opened the block
  int32_t end_pc = 0;    // its IFEND
};

struct LoopFrame {
  int8_t saved_block_depth = 0;
  int32_t body_start = 0;
  int32_t end_pc = 0;  // the LOOPEND
  int64_t pass = 0;
  int64_t count = 0;  // -1 loops until a break
};

// How many values of one kind a call level received, and which of them were given.
struct CallValueFlags {
  uint8_t count = 0;
  uint8_t given[kCallValueCount + 1] = {};  // [1..16]
};

// Which values of each kind may differ from the reset state (zero, the empty text, not given):
// bit i for value i (1..16). A set bit may also stand for a value in the reset state. A call
// resets only these before storing its values, so a call passing the same integers as the last
// one writes nothing but its own values.
struct CallValueLive {
  uint32_t ints = 0, reals = 0, strings = 0;
};

// Frame d holds the return point of the call made at depth d and the parameters and results of
// level d + 1, the level that call enters.
struct CallFrame {
  uint8_t saved_block_depth = 0;
  uint8_t saved_loop_depth = 0;
  int32_t return_pc = 0;
  uint16_t return_script = 0;
  int32_t call_line = 0;
  int64_t int_params[kCallValueCount + 1] = {};
  double real_params[kCallValueCount + 1] = {};
  std::string string_params[kCallValueCount + 1];
  int64_t int_results[kCallValueCount + 1] = {};
  double real_results[kCallValueCount + 1] = {};
  std::string string_results[kCallValueCount + 1];
  CallValueFlags int_param_flags, real_param_flags, string_param_flags;
  CallValueFlags int_result_flags, real_result_flags, string_result_flags;
  CallValueLive param_live, result_live;
};

struct ScriptTask {
  int64_t pass_stamp = 0;
  uint8_t system_task = 0;
  uint8_t message_reset_pending = 0;
  int32_t message_number = 0;
  int32_t message_sub_number = 0;
  uint8_t enabled = 1;
  uint8_t active = 1;
  int32_t wait_frames = 0;
  uint32_t wait_until = 0;
  int32_t pc = 0;
  uint64_t charged_bytes = 0;  // the task and its frames in the memory budget

  // Cached from the current script's program (refreshed by SwitchScript).
  CommandHandler* handlers[2] = {nullptr, nullptr};  // [0] pause gate, [1] real handlers
  const uint16_t* descriptors = nullptr;
  const uint8_t* arg_counts = nullptr;
  script::ArgRecord* const* arg_records = nullptr;
  const uint8_t* expression_data = nullptr;
  const CompiledExpression* const* compiled_records = nullptr;  // may be nullptr
  const FastOp* fast_ops = nullptr;                             // may be nullptr
  const CallSite* const* call_sites = nullptr;  // by instruction, may be nullptr (call_sites.h)
  const int32_t* line_numbers = nullptr;
  int32_t instruction_count = 0;  // no script yet: 0, so the task has nothing to run
  uint16_t script_number = 0;

  int8_t block_depth = 0;
  std::unique_ptr<BlockFrame> block_stack[kMaxBlockDepth];
  int8_t call_depth = 0;
  std::unique_ptr<CallFrame> call_stack[kMaxCallDepth];
  int8_t loop_depth = 0;
  std::unique_ptr<LoopFrame> loop_stack[kMaxLoopDepth];

  // Parameters given by the task start (numbered 1..16, stored at 0..15).
  int64_t int_params[kCallValueCount] = {};
  double real_params[kCallValueCount] = {};
  std::string string_params[kCallValueCount];

  // Frames are allocated on first use and kept for the life of the task.
  BlockFrame& Block(int depth) {
    return block_stack[depth] ? *block_stack[depth] : NewBlock(depth);
  }
  LoopFrame& Loop(int depth) { return loop_stack[depth] ? *loop_stack[depth] : NewLoop(depth); }
  CallFrame& Call(int depth) { return call_stack[depth] ? *call_stack[depth] : NewCall(depth); }

 private:
  BlockFrame& NewBlock(int depth);
  LoopFrame& NewLoop(int depth);
  CallFrame& NewCall(int depth);
};

// The compiled forms of instruction pc's records (one per record), or nullptr when the task's
// program was built without them.
inline const CompiledExpression* CompiledRecordsOf(const ScriptTask* task, int32_t pc) {
  return task->compiled_records != nullptr ? task->compiled_records[pc] : nullptr;
}

// Where tasks find their programs, labels and script names. The defaults are the loaded script
// files; tests install in-memory programs.
struct ScriptSource {
  bool (*load)(int32_t number);
  script::ScriptProgram* (*program)(int32_t number);
  int32_t (*find_label)(std::string_view name);
  const script::LabelRecord* (*label)(int32_t index);
  std::string_view (*script_name)(int32_t number);
};
void SetScriptSource(const ScriptSource* source);  // nullptr: the loaded script files
const ScriptSource& Scripts();
// True while the loaded script files are the source, whose labels calls may then read straight
// from the loaded table (script::LoadedLabel).
extern bool g_scripts_from_files;

// --- The task tree ------------------------------------------------------------------------------
ObjectNode* TaskTreeRoot();      // nullptr before CreateTaskTree
std::string& CurrentTaskPath();  // base of relative task names; starts empty
ScriptTask* TaskOf(const ObjectNode* node);

// Creates the node and a fresh task record (enabled and active). nullptr after an error was
// reported (path errors of the tree, 100010).
ObjectNode* CreateTask(std::string_view normalised_path, bool is_group, int64_t order_key);

// Unlinks the node at once; it and its records are freed after the frame's passes (the running
// handler may still be inside it).
void EndTask(ObjectNode* node);
// Frees the nodes ended since the last call.
void FreeEndedTasks();

// The root with its own task record, the unnamed group and the task "SYSTEM" (both with the
// default order key). 0, or -1 after an error was reported.
int CreateTaskTreeNodes();
// Frees every node and task record.
void DestroyTaskTreeNodes();

// Loads script n when needed and refreshes the task's cached program fields. False after the
// loader reported why the script is missing.
bool SwitchScript(ScriptTask* task, int32_t script_number);

// Program counter, block and loop depths from the label; switches script when needed.
bool JumpToLabel(ScriptTask* task, int32_t label_index);

}  // namespace corvane::vm
