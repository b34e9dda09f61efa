/*
 * Registers every subsystem's command handlers, system variables and hooks, and puts the engine
 * back to a fresh state before registering them again. RegisterSubsystems clears the VM command
 * table first and then lets each subsystem bind its handlers over it. ResetEngineState clears each
 * subsystem's state in turn and calls RegisterSubsystems last, so the registrations read the state
 * the resets left behind.
 */
#include "engine/subsystems.h"

#include <string>

#include "effects/effect_commands.h"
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
#include "runtime/engine_settings.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "save/save_commands.h"
#include "save/save_folder.h"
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
#include "sound/sound_system.h"
#include "text/font_commands.h"
#include "window/game_windows.h"
#include "window/input.h"
#include "window/key_table.h"
#include "window/window_state.h"

namespace corvane::engine {
namespace {

// Time spent loading an image does not count as a late frame.
void RestartFramePacingAfterLoad() {
  // Installed both as the image-loaded hook and as the layer-restored hook, so each of those loads
  // moves the pacer's reference time to the current time.
  Pacer().Reset(platform::Get().TimeMs());
}

}  // namespace

void RegisterSubsystems() {
  image::SetImageLoadedHook(RestartFramePacingAfterLoad);
  // The folders outside the game folder that system variables hand to scripts, the save folder
  // among them (named without its trailing separator, as the others are).
  std::string save_folder = save::CurrentSaveFolder().host_path;
  while (save_folder.size() > 1 && save_folder.back() == '/') save_folder.pop_back();
  resource::SetExtraRoots(
      {platform::UserDataFolder(), platform::UserDocumentsFolder(), save_folder});
  // Must run before the Register calls below: clearing the table afterwards would drop the
  // handlers they bind.
  vm::ResetCommandTable();
  vm::InstallSystemVariables();
  file_commands::RegisterFileCommands();
  layer::RegisterLayerCommands();
  sound::RegisterSoundCommands();
  // The sound system reads the VM's pause state and run-while-inactive setting through these two
  // functions.
  sound::SetSuspensionSource({vm::Paused, vm::RunWhileInactive});
  effects::RegisterEffectCommands();
  RegisterFramerateCommand();
  save::SetLayerRestoredHook(RestartFramePacingAfterLoad);
  save::RegisterSaveCommands();
  text::RegisterTextCommands();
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
  save::ResetSaveState();
  save::ResetSaveFolder();
  runtime::ResetEngineSettings();
  present::ResetPresentation();
  sound::ResetSound();
  Pacer().ResetToDefaults();
  // Runs after ResetSaveFolder and the other resets, so the save folder it hands to scripts is the
  // one the reset state gives.
  RegisterSubsystems();
}

}  // namespace corvane::engine
