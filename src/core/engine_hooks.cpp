/*
 * Builds the default hook table once, on the first call, pointing each engine step at a resource,
 * script or VM function; RunProgram uses it when the options give no hooks.
 */
#include "core/engine_hooks.h"

#include "resource/game_files.h"
#include "script/files/build_words.h"
#include "script/files/script_files.h"
#include "script/vm/task_runner.h"

namespace corvane::core {
const EngineHooks& DefaultEngineHooks() {
  static const EngineHooks hooks = {
      resource::SetGameFolder, script::LoadBuildWords, script::LoadConfiguration,
      script::Config,          vm::CreateTaskTree,     script::LoadScriptFiles,
      vm::StartSystemTask,     vm::RunFramePasses,     vm::DestroyTaskTree,
  };
  return hooks;
}

}  // namespace corvane::core
