#include "engine/subsystems.h"

#include "engine/frame_pacing.h"
#include "engine/framerate_command.h"
#include "file_commands/file_commands.h"
#include "image/image_loader.h"
#include "layer/layer_commands.h"
#include "layer/layer_tree.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "present/presenter.h"
#include "resource/compiler_output.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/memory_cache.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/build_words.h"
#include "script/format/command_defs.h"
#include "script/vm/command_handler.h"
#include "script/vm/control_flow.h"
#include "script/vm/dispatch.h"
#include "script/vm/execution_context.h"
#include "script/vm/message_buffer.h"
#include "script/vm/pause_gate.h"
#include "script/vm/script_files.h"
#include "script/vm/system_variables.h"
#include "script/vm/task.h"
#include "script/vm/variables.h"
#include "window/game_windows.h"
#include "window/input.h"
#include "window/key_table.h"
#include "window/window_state.h"

namespace corvane::engine {
namespace {

// Time spent loading an image does not count as a late frame.
void RestartFramePacingAfterLoad() {
  Pacer().Reset(platform::Get().TimeMs());
}

}  // namespace

void RegisterSubsystems() {
  image::SetImageLoadedHook(RestartFramePacingAfterLoad);
  // The folders outside the game folder that system variables hand to scripts. The save folder
  // joins them when the save subsystem computes it.
  resource::SetExtraRoots({platform::UserDataFolder(), platform::UserDocumentsFolder()});
  vm::ResetCommandTable();
  vm::InstallSystemVariables();
  file_commands::RegisterFileCommands();
  layer::RegisterLayerCommands();
  RegisterFramerateCommand();
  window::RegisterKeyTableVariables();
  window::RegisterWindowStateVariables();
  window::RegisterInputCommands();
  window::RegisterWindowCommands();
}

void ResetEngineState() {
  runtime::ResetErrorReporting();
  runtime::ResetRunControl();
  resource::ResetPacks();
  resource::ClearMemoryCache();
  resource::SetCompilerOutput({});
  resource::SetLookupSettings({});
  script::ResetScriptFiles();
  script::ResetCommandDefinitions();
  script::ResetBuildWords();
  vm::ResetVariableTable();
  vm::ResetExecutionContext();
  vm::ResetPauseState();
  vm::ResetDispatchState();
  vm::ResetCommandErrorSwitches();
  vm::ResetMessageBuffer();
  vm::SetScriptSource(nullptr);
  layer::DestroyLayerTree();
  present::ResetPresentation();
  Pacer().ResetToDefaults();
  RegisterSubsystems();
}

}  // namespace corvane::engine
