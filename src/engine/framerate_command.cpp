/*
 * Binds the FRAMERATE script command to the process-wide pacer: each argument that is given
 * overwrites its pacer setting, and a failed argument fetch returns -1 without changing either.
 */
#include "engine/framerate_command.h"

#include "engine/frame_pacing.h"
#include "script/vm/command_api.h"

namespace corvane::engine {
namespace {

int8_t CmdFramerate() {
  if (vm::FetchArguments(Number(vm::CommandId::FRAMERATE)) != 0) return -1;
  if (int p = vm::Given(0)) Pacer().SetFrameRate(static_cast<int32_t>(vm::Integer(p)));
  if (int p = vm::Given(1)) Pacer().SetFrameSkipAllowed(static_cast<int32_t>(vm::Integer(p)));
  return 0;
}

}  // namespace

void RegisterFramerateCommand() {
  vm::RegisterCommand(vm::CommandId::FRAMERATE, CmdFramerate);
}

}  // namespace corvane::engine
