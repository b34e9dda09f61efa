/*
 * Script command 28: fetches its arguments, then sets the pacer's frame rate and frame-skip
 * setting from whichever of them are given.
 */
#include "core/framerate_command.h"

#include "core/frame_pacing.h"
#include "script/vm/argument_access.h"

namespace corvane::core {
namespace {
constexpr int kFramerateCommand = 28;
}

int8_t CmdFramerate() {
  // A failed fetch returns -1; when Given yields 0 for an argument, that setting is left
  // unchanged.
  if (vm::FetchArguments(kFramerateCommand) != 0) return -1;
  if (int p = vm::Given(0)) Pacer().SetFrameRate(static_cast<int32_t>(vm::Integer(p)));
  if (int p = vm::Given(1)) Pacer().SetFrameSkipAllowed(static_cast<int32_t>(vm::Integer(p)));
  return 0;
}

}  // namespace corvane::core
