// Commands whose subsystem is not built yet fetch and check their arguments like the real handler
// will, then report that the command is not available yet and stop the run: a script never
// silently skips a command it depends on.
#pragma once
#include <cstdint>

namespace corvane::vm {

constexpr int32_t kCommandNotAvailable = 900090;

// Reports 900090 with the command's name. Returns -1.
int8_t ReportCommandNotAvailable(int command);

}  // namespace corvane::vm
