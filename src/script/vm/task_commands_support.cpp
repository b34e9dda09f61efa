#include "script/vm/task_commands_support.h"

#include "core/object_tree.h"
#include "script/files/command_defs.h"
#include "script/vm/error_report.h"
#include "script/vm/task.h"
#include "script/vm/variables.h"

namespace corvane::vm::taskcmd {
namespace {

constexpr ErrorId kGroupPath = 101293;

// The output element of a position, or nullptr when there is none to store into.
const VariableRecord* OutputRecord(int position, OutputVariableRef* out) {
  if (position == 0) return nullptr;
  *out = OutputVariable(position);
  const VariableRecord* record = FindVariable(out->number);
  if (!record || out->element < 0 || out->element >= record->element_count) return nullptr;
  return record;
}

}  // namespace

bool ResolveTaskPath(int command, std::string_view text, TaskPath* out, bool allow_group) {
  NormalisedPath normalised;
  if (!NormalisePath(text, CurrentTaskPath(), false, &normalised)) return false;
  if (normalised.is_group) {
    if (allow_group) {
      out->path = std::move(normalised.path);
      out->node = nullptr;
      return true;
    }
    ReportScriptError(kGroupPath, true, {script::CommandName(command), text});
    return false;
  }
  out->path = std::move(normalised.path);
  ObjectNode* root = TaskTreeRoot();
  out->node = root ? Resolve(root, out->path, ResolveMode::kLeaf) : nullptr;
  return true;
}

void StoreInteger(int position, int64_t value) {
  OutputVariableRef out;
  if (OutputRecord(position, &out)) SetElementFromInteger(out.number, out.element, value);
}

void StoreText(int position, std::string_view text) {
  OutputVariableRef out;
  if (OutputRecord(position, &out)) SetElementFromText(out.number, out.element, text);
}

void StoreZero(int position) {
  OutputVariableRef out;
  const VariableRecord* record = OutputRecord(position, &out);
  if (!record) return;
  if (record->type == VarType::kString) {
    SetElementFromText(out.number, out.element, "");
  } else {
    SetElementFromInteger(out.number, out.element, 0);
  }
}

}  // namespace corvane::vm::taskcmd
