/*
 * Reports a command as not available yet and returns -1 so the run stops.
 */
#include "script/vm/unavailable_commands.h"

#include <string>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"

namespace corvane::vm {

int8_t ReportCommandNotAvailable(int command) {
  std::string name(script::CommandName(command));
  // A command without a name is shown by its number, so 42 becomes "#42".
  if (name.empty()) name = "#" + std::to_string(command);
  runtime::ReportScriptError(kCommandNotAvailable, true, {name});
  return -1;
}

}  // namespace corvane::vm
