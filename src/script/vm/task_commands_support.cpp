/*
 * Turns a task path argument into its normalised path and the task node it names, reporting group
 * paths unless the caller accepts them.
 */
#include "script/vm/task_commands_support.h"

#include "runtime/error_report.h"
#include "runtime/object_tree.h"
#include "script/format/command_defs.h"
#include "script/vm/task.h"
#include "script/vm/variables.h"

namespace corvane::vm::taskcmd {
namespace {

constexpr runtime::ErrorId kGroupPath = 101293;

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
    // The error quotes the argument text as written, not the normalised path.
    runtime::ReportScriptError(kGroupPath, true, {script::CommandName(command), text});
    return false;
  }
  out->path = std::move(normalised.path);
  ObjectNode* root = TaskTreeRoot();
  // Still true when no task is found or there is no tree yet; the callers in the task commands
  // handle the null node themselves.
  out->node = root ? Resolve(root, out->path, ResolveMode::kLeaf) : nullptr;
  return true;
}

}  // namespace corvane::vm::taskcmd
