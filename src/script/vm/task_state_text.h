// The text form of a task's control state: program counter, script, message number and the
// block, call and loop stacks. TASKINFO writes it and TASKSTART reads it back; scripts keep it
// in a string variable, which is how a task's position reaches their save data.
//
// Layout: the 8 signature bytes 0x01..0x08, then numbers written most significant digit first
// in base 16 with the letters "a" (0) to "p" (15): a byte as 2 letters, a 32-bit value as 8.
//   block depth B, B x (saved loop depth, start pc, end pc)
//   call depth C, C x (saved block depth, saved loop depth, return pc, return script)
//   loop depth L, L x (saved block depth, body start, end pc, pass, count)
//   message number, program counter, script name length n, the n bytes of the script name
// Parameters, results and call lines are not part of it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/vm/task.h"

namespace corvane::vm {

// The return point of one call level as the text carries it.
struct CallPoint {
  uint8_t saved_block_depth = 0;
  uint8_t saved_loop_depth = 0;
  int32_t return_pc = 0;
  uint16_t return_script = 0;
};

struct TaskControlState {
  std::vector<BlockFrame> blocks;
  std::vector<CallPoint> calls;
  std::vector<LoopFrame> loops;
  int32_t message_number = 0;
  int32_t pc = 0;
  std::string script_name;  // at most kStateScriptNameLimit bytes of the stored name
};

// Bytes of the stored script name used to find the script.
constexpr size_t kStateScriptNameLimit = 262;

enum class StateTextStatus : uint8_t {
  kOk = 0,
  kWrongSignature,
  // Truncated, a letter outside "a".."p", a depth beyond its stack, a negative program counter
  // or a script number above 16 bits.
  kMalformed,
};

// Parses without touching any task; reads nothing past the end of text.
StateTextStatus ParseTaskStateText(std::string_view text, TaskControlState* out);

// The text of a task's control state; script_name is the name of its current script.
std::string WriteTaskStateText(const ScriptTask& task, std::string_view script_name);

// Restores a task's control state from text, loading its script. Reports the error and returns
// false, with the task unchanged, for a wrong signature or a malformed text (900000), a script
// name the script list does not know (102130, naming `command` and the name), a program counter
// outside the script (900000) or a script that cannot be loaded.
bool RestoreTaskState(ScriptTask* task, std::string_view text, int command);

}  // namespace corvane::vm
