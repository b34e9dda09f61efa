#include "script/vm/unavailable_commands.h"

#include <string>

#include "script/files/command_defs.h"
#include "script/vm/error_report.h"

namespace corvane::vm {

int8_t ReportCommandNotAvailable(int command) {
  std::string name(script::CommandName(command));
  if (name.empty()) name = "#" + std::to_string(command);
  ReportScriptError(kCommandNotAvailable, true, {name});
  return -1;
}

}  // namespace corvane::vm
