/*
 * Keeps the task tree: CreateTaskTreeNodes builds a root with a group child named "" and a
 * "SYSTEM" child, and each node's record holds a ScriptTask. CreateTask charges the memory budget
 * before it allocates and releases the charge on any failure. EndTask only unlinks a node;
 * FreeEndedTasks later deletes its records and destroys it, so an ended node's memory stays valid
 * until then. SwitchScript copies a loaded program's tables into a task, and JumpToLabel checks a
 * label's depths before switching script and moving the task there. Frames for each depth are made
 * on first use and charged through FrameAt.
 */
#include "script/vm/task.h"

#include <new>
#include <vector>

#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "runtime/object_tree.h"
#include "script/format/command_defs.h"
#include "script/format/command_ids.h"
#include "script/vm/script_files.h"
#include "script/vm/script_program.h"

namespace corvane::vm {
namespace {

constexpr runtime::ErrorId kNestedTooDeeply = 101600;
constexpr int kCommandIf = script::Number(script::CommandId::IF),
              kCommandLoop = script::Number(script::CommandId::LOOP);

// The default script source; SetScriptSource falls back to it when given nullptr.
const ScriptSource kLoadedScripts = {
    script::LoadScript, script::Program, script::FindLabel, script::Label, script::ScriptName,
};

struct TaskTreeState {
  const ScriptSource* source = &kLoadedScripts;
  std::unique_ptr<ObjectNode, void (*)(ObjectNode*)> root{nullptr, DestroyNode};
  std::string current_path;
  // These nodes are no longer reachable from root, so only this list lets them be freed.
  std::vector<ObjectNode*> ended;  // unlinked, freed after the frame's passes
};

TaskTreeState& State() {
  static TaskTreeState state;
  return state;
}

// Deletes the task records of node and everything below it (the nodes stay).
void DeleteRecords(ObjectNode* node) {
  // Children are handled before the node itself, so the whole subtree below node loses its
  // records.
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    DeleteRecords(child);
  }
  auto* task = static_cast<ScriptTask*>(node->record);
  // charged_bytes covers the task and every frame FrameAt made for it, so one release balances all
  // of its charges.
  if (task) runtime::ReleaseMemory(task->charged_bytes);
  delete task;
  node->record = nullptr;
}

// Frames are few per task (the depth limits bound them), so they are counted in the budget
// without being refused; the task that holds them was.
template <typename Frame, size_t N>
Frame& FrameAt(ScriptTask* task, std::unique_ptr<Frame> (&stack)[N], int depth) {
  auto& slot = stack[depth];
  // Each depth gets one frame, made once and then reused, so a later call at that depth gets the
  // earlier frame with its old contents.
  if (!slot) {
    slot = std::make_unique<Frame>();
    runtime::ChargeMemory(sizeof(Frame));
    task->charged_bytes += sizeof(Frame);
  }
  return *slot;
}

}  // namespace

BlockFrame& ScriptTask::NewBlock(int depth) {
  return FrameAt(this, block_stack, depth);
}
LoopFrame& ScriptTask::NewLoop(int depth) {
  return FrameAt(this, loop_stack, depth);
}
CallFrame& ScriptTask::NewCall(int depth) {
  return FrameAt(this, call_stack, depth);
}

bool g_scripts_from_files = true;

void SetScriptSource(const ScriptSource* source) {
  State().source = source ? source : &kLoadedScripts;
  // This flag is true only while the default loaded-script table is the source.
  g_scripts_from_files = State().source == &kLoadedScripts;
}
const ScriptSource& Scripts() {
  return *State().source;
}

ObjectNode* TaskTreeRoot() {
  return State().root.get();
}
std::string& CurrentTaskPath() {
  return State().current_path;
}
ScriptTask* TaskOf(const ObjectNode* node) {
  return node ? static_cast<ScriptTask*>(node->record) : nullptr;
}

ObjectNode* CreateTask(std::string_view normalised_path, bool is_group, int64_t order_key) {
  ObjectNode* root = TaskTreeRoot();
  if (!root) return nullptr;
  // The charge comes before the allocation, and each failure path below releases it again, so the
  // budget matches what is actually held.
  if (!runtime::TryChargeMemory(sizeof(ScriptTask))) {
    runtime::ReportScriptError(100010);
    return nullptr;
  }
  auto* task = new (std::nothrow) ScriptTask;
  if (!task) {
    runtime::ReleaseMemory(sizeof(ScriptTask));
    runtime::ReportScriptError(100010);
    return nullptr;
  }
  task->charged_bytes = sizeof(ScriptTask);
  ObjectNode* node = CreateNode(root, normalised_path, is_group, order_key);
  if (!node) {
    runtime::ReleaseMemory(task->charged_bytes);
    delete task;
    return nullptr;
  }
  node->record = task;
  return node;
}

void EndTask(ObjectNode* node) {
  // The root has no parent, so it can never be ended; nullptr is ignored.
  if (!node || !node->parent) return;
  RemoveNode(node);
  State().ended.push_back(node);
}

void FreeEndedTasks() {
  TaskTreeState& s = State();
  for (ObjectNode* node : s.ended) {
    DeleteRecords(node);
    DestroyNode(node);
  }
  s.ended.clear();
}

bool SwitchScript(ScriptTask* task, int32_t script_number) {
  const ScriptSource& source = Scripts();
  if (!source.load(script_number)) return false;
  script::ScriptProgram* program = source.program(script_number);
  if (!program) return false;
  task->handlers[0] = program->handler_pair[0];
  task->handlers[1] = program->handler_pair[1];
  task->descriptors = program->descriptors;
  task->arg_counts = program->arg_counts;
  task->arg_records = program->arg_records;
  task->expression_data = program->expression_data;
  task->compiled_records = program->compiled_records;
  task->fast_ops = program->fast_ops;
  task->call_sites = program->call_sites;
  task->line_numbers = program->line_numbers;
  task->instruction_count = program->instruction_count;
  task->script_number = uint16_t(script_number);
  return true;
}

bool JumpToLabel(ScriptTask* task, int32_t label_index) {
  const script::LabelRecord* label = Scripts().label(label_index);
  if (!label) return false;
  // The stacks hold 128 blocks and 64 loops; deeper depths from a damaged label file would
  // index past them.
  if (label->block_depth >= kMaxBlockDepth || label->loop_depth >= kMaxLoopDepth) {
    bool blocks = label->block_depth >= kMaxBlockDepth;
    std::string_view name = script::CommandName(blocks ? kCommandIf : kCommandLoop);
    runtime::ReportScriptError(kNestedTooDeeply, true,
                               {name, name, blocks ? kMaxBlockDepth : kMaxLoopDepth});
    return false;
  }
  // The script is reloaded only when the label lies in another script or the task has no program
  // yet (handlers[1] is null); otherwise only the position and depths change.
  if (label->script != task->script_number || !task->handlers[1]) {
    if (!SwitchScript(task, label->script)) return false;
  }
  task->pc = label->instruction;
  // The check above keeps the depths below 128 and 64, so both fit in int8_t.
  task->block_depth = int8_t(label->block_depth);
  task->loop_depth = int8_t(label->loop_depth);
  return true;
}

int CreateTaskTreeNodes() {
  TaskTreeState& s = State();
  // Resetting first lets a second build start from an empty tree and an empty current path.
  s.root.reset();
  s.current_path.clear();
  s.root = MakeRootNode();
  s.root->record = new (std::nothrow) ScriptTask;
  if (!s.root->record) {
    runtime::ReportSystemError(100010);
    return -1;
  }
  ObjectNode* group = CreateChild(s.root.get(), "", true, kDefaultTaskOrderKey);
  if (!group) return -1;
  group->record = new (std::nothrow) ScriptTask;
  ObjectNode* system = CreateChild(s.root.get(), "SYSTEM", false, kDefaultTaskOrderKey);
  if (!system) return -1;
  auto* system_task = new (std::nothrow) ScriptTask;
  if (!group->record || !system_task) {
    delete system_task;
    runtime::ReportSystemError(100010);
    return -1;
  }
  // Only the task under "SYSTEM" carries this mark.
  system_task->system_task = 1;
  system->record = system_task;
  return 0;
}

void DestroyTaskTreeNodes() {
  TaskTreeState& s = State();
  // Ended nodes are already unlinked, so the walk from root below would not reach them; they must
  // be freed here first.
  FreeEndedTasks();
  if (s.root) DeleteRecords(s.root.get());
  s.root.reset();
  s.current_path.clear();
}

}  // namespace corvane::vm
