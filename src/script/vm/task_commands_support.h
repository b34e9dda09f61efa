// Helpers the task command handlers share: command numbers, task path resolution and output
// variables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/argument_access.h"

namespace corvane {
struct ObjectNode;
}

namespace corvane::vm::taskcmd {

enum Command : int {
  kScriptInfo = 94,
  kTaskStart = 95,
  kTaskEnd = 96,
  kTaskInfo = 97,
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

// Stores into the output variable of an argument position (nothing for an absent argument or
// an element out of range). Store errors (101140 for the wrong kind) are reported by the store.
void StoreInteger(int position, int64_t value);
void StoreText(int position, std::string_view text);
// 0, 0.0 or the empty text by the variable's type.
void StoreZero(int position);

}  // namespace corvane::vm::taskcmd
