// Helpers the task command handlers share: command numbers, task path resolution and output
// variables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "script/format/command_ids.h"
#include "script/vm/argument_access.h"
#include "script/vm/output_store.h"

namespace corvane {
struct ObjectNode;
}

namespace corvane::vm::taskcmd {

enum Command : int {
  kScriptInfo = script::Number(script::CommandId::SCRIPTINFO),
  kTaskStart = script::Number(script::CommandId::TASKSTART),
  kTaskEnd = script::Number(script::CommandId::TASKEND),
  kTaskInfo = script::Number(script::CommandId::TASKINFO),
};

// A task path argument resolved against the current task path.
struct TaskPath {
  std::string path;            // normalised
  ObjectNode* node = nullptr;  // the task it names, when there is one
};

// Normalises and resolves the text of a path argument. False after an error was reported: the
// normaliser's own errors, or 101293 (command, path) for a path naming a group unless groups
// are allowed (a group path then names no task).
bool ResolveTaskPath(int command, std::string_view text, TaskPath* out, bool allow_group = false);

}  // namespace corvane::vm::taskcmd
