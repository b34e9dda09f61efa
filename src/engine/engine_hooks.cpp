/*
 * Supplies the program's real table of subsystem functions for start-up, the frame step and
 * shutdown, plus ApplyLookupSettings, the one local adapter, which turns the game configuration
 * into file-finder settings.
 */
#include "engine/engine_hooks.h"

#include <algorithm>

#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/pack_index.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"
#include "script/vm/task_runner.h"

namespace corvane::engine {
namespace {

// Copies the two loose-first switches and exactly as many extension-order entries as the settings
// arrays hold, so each configuration array must have at least that many.
void ApplyLookupSettings(const script::GameConfig& config) {
  resource::LookupSettings settings;
  settings.loose_first_development = config.loose_first_development;
  settings.loose_first_packed = config.loose_first_packed;
  std::copy_n(config.image_extension_order, std::size(settings.image_extension_order),
              settings.image_extension_order);
  std::copy_n(config.sound_extension_order, std::size(settings.sound_extension_order),
              settings.sound_extension_order);
  resource::SetLookupSettings(settings);
}

}  // namespace

const EngineHooks& DefaultEngineHooks() {
  // Built once, on the first call, and shared afterwards; aggregate initialisation is positional,
  // so these entries must follow the field order of EngineHooks, or a pointer lands in the wrong
  // slot.
  static const EngineHooks hooks = {
      resource::SetGameFolder,   script::LoadBuildWords,
      script::LoadConfiguration, script::Config,
      vm::CreateTaskTree,        script::LoadScriptFiles,
      vm::StartSystemTask,       vm::RunFramePasses,
      vm::DestroyTaskTree,       resource::DetectEmbeddedPack,
      resource::HasEmbeddedPack, resource::LoadPackIndex,
      ApplyLookupSettings,
  };
  return hooks;
}

}  // namespace corvane::engine
