// Handlers of commands whose subsystem is not built yet. Each fetches and checks its arguments
// like the real handler will, then reports that the command is not available yet and stops the
// run: a script never silently skips a command it depends on.
#pragma once
#include <cstdint>

#include "script/vm/argument_access.h"

namespace corvane::vm {

constexpr int32_t kCommandNotAvailable = 900090;

// Reports 900090 with the command's name. Returns -1.
int8_t ReportCommandNotAvailable(int command);

template <int N>
int8_t CmdNotYetAvailable() {
  if (FetchArguments(N) != 0) return -1;
  return ReportCommandNotAvailable(N);
}

}  // namespace corvane::vm
