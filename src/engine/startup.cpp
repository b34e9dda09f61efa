#include "engine/startup.h"

#include <cctype>

#include "base/random.h"
#include "engine/frame_buffer.h"
#include "engine/frame_pacing.h"
#include "engine/game_thread.h"
#include "engine/subsystems.h"
#include "layer/blend_kernels.h"
#include "layer/layer_tree.h"
#include "platform/encoding.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/system.h"
#include "present/presenter.h"
#include "runtime/critical_section.h"
#include "runtime/diag.h"
#include "runtime/engine_settings.h"
#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "runtime/render_workers.h"
#include "runtime/system_facts.h"
#include "save/save_commands.h"
#include "save/save_folder.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"
#include "script/vm/system_variables.h"
#include "sound/sound_system.h"
#include "window/display_state.h"
#include "window/game_windows.h"

namespace corvane::engine {
namespace {

using platform::MessageBoxIcon;
using platform::MessageBoxKind;

constexpr char kStartLockName[] = "corvane1";
// The settings program that "/qvcfg" starts, looked for beside the runtime.
constexpr char kSettingsProgram[] = "corvane-settings";

struct Step {
  const char* name;
  StepResult (*run)(RunState& state);
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// --- Entry steps ----------------------------------------------------------------------------

// A lock that cannot be taken (no private lock folder, a link or a folder planted under the
// lock's name) does not keep the game from running: the player is told once, and this copy runs
// without the single-instance guard.
void WarnLockUnavailable(RunState& s) {
  if (s.lock_warning_given) return;
  s.lock_warning_given = true;
  const std::string folder = platform::LockFolder();
  platform::WriteWarning(folder.empty()
                             ? "no private lock folder could be used; running without the "
                               "single-instance guard"
                             : "a lock file under " + folder +
                                   " could not be taken; running without the single-instance "
                                   "guard");
}

StepResult TakeStartLock(RunState& s) {
  if (!s.options.take_instance_locks) return StepResult::kContinue;
  switch (s.start_lock.Acquire(platform::LockFilePath(kStartLockName))) {
    case platform::InstanceLock::Result::kAcquired:
      return StepResult::kContinue;
    case platform::InstanceLock::Result::kHeldElsewhere:
      s.result.note = "another copy is starting at this moment";
      return StepResult::kEnd;
    case platform::InstanceLock::Result::kFailed:
      WarnLockUnavailable(s);
      return StepResult::kContinue;
  }
  return StepResult::kContinue;
}

StepResult ComputePathsAndNames(RunState& s) {
  s.options.game_folder = platform::AbsolutePath(s.options.game_folder);
  if (s.options.executable_path.empty()) s.options.executable_path = platform::ExecutablePath();
  // The lock names come from the folder with its links resolved, so that a second copy started
  // through a link to the same folder finds the first copy's locks.
  const std::string resolved = platform::ResolvedPath(s.options.game_folder);
  s.instance_name = InstanceNameFor(resolved);
  s.folder_name = FolderNameFor(resolved);
  // The game folder stands where a Windows build has its current directory: every game file is
  // looked up below it.
  s.hooks->set_game_folder(s.options.game_folder);
  SeedProcessRandom(static_cast<uint32_t>(s.platform->WallClockMs()));
  return StepResult::kContinue;
}

// Ends this copy when another one runs the same game, after asking that one to come forward.
StepResult TakeGameLock(RunState& s, platform::InstanceLock& lock, const std::string& name) {
  const std::string path = platform::LockFilePath(name);
  switch (lock.Acquire(path)) {
    case platform::InstanceLock::Result::kAcquired:
      return StepResult::kContinue;
    case platform::InstanceLock::Result::kHeldElsewhere:
      s.result.note = platform::RequestActivation(path)
                          ? "this game is already running; its window was brought to the front"
                          : "this game is already running";
      return StepResult::kEnd;
    case platform::InstanceLock::Result::kFailed:
      WarnLockUnavailable(s);
      return StepResult::kContinue;
  }
  return StepResult::kContinue;
}

StepResult TakeInstanceLock(RunState& s) {
  if (!s.options.take_instance_locks) return StepResult::kContinue;
  platform::EnableActivationRequests();
  StepResult r = TakeGameLock(s, s.instance_lock, "instance-" + s.instance_name);
  if (r != StepResult::kContinue) ReleaseInstanceLocks(s);
  return r;
}

StepResult ReleaseStartLock(RunState& s) {
  s.start_lock.Release();
  return StepResult::kContinue;
}

StepResult LookForAppendedGameData(RunState& s) {
  // A program file whose trailer is broken cannot run its game: a failure, not a quiet end.
  if (s.hooks->detect_embedded_pack() != 0) return StepResult::kFail;
  s.appended_game_data = s.hooks->has_embedded_pack();
  return StepResult::kContinue;
}

StepResult InitialiseCriticalSection(RunState&) {
  // The process-wide lock is ready once touched; touching it here keeps its creation out of the
  // threads started later.
  runtime::CriticalSection();
  return StepResult::kContinue;
}

// --- Engine initialisation ------------------------------------------------------------------

StepResult KeepArgumentsAndReadSystemInformation(RunState& s) {
  runtime::SystemFacts& facts = runtime::MutableFacts();
  facts = runtime::SystemFacts{};
  const std::vector<std::string>& kept =
      s.options.game_arguments.empty() ? s.options.arguments : s.options.game_arguments;
  for (const std::string& argument : kept) {
    if (facts.command_line.size() == runtime::kKeptCommandLineEntries) break;
    facts.command_line.push_back(platform::Utf8ToCp932Lossy(argument));
  }
  // The system data files lie in the game folder, which stands where the program's folder
  // stands. The font list belongs to a subsystem that reads it itself.
  runtime::ReadEngineSettings(s.options.game_folder);
  runtime::ReadSaveFolderSetting(s.options.game_folder);
  facts.processor_count = platform::ProcessorCount();
  const platform::DisplayFacts desktop = s.platform->Desktop();
  facts.desktop_width = desktop.size.width;
  facts.desktop_height = desktop.size.height;
  facts.desktop_bits_per_pixel = desktop.bits_per_pixel;
  facts.refresh_rate = desktop.refresh_rate < 60 ? -1 : desktop.refresh_rate;
  return StepResult::kContinue;
}

StepResult CheckOperatingSystem(RunState&) {
  const int32_t code = runtime::Facts().os_version_code;
  if (code >= 1 && code <= 19) {
    ShowMessage(Sjis("エラー"), MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
                Sjis("Windows95/NT3.5/NT4 では起動できません。").c_str());
    return StepResult::kFail;
  }
  return StepResult::kContinue;
}

StepResult BuildUnscramblingKey(RunState& s) {
  // The title word of the game's settings gives the key; the pack reader's byte table is built
  // by the pack layer. The same settings file sets the memory budget.
  if (s.hooks->load_build_words() != 0) return StepResult::kFail;
  runtime::SetMemoryBudget(script::GetBuildWords().memory_budget_mb << 20);
  // The save folder's game part is made from the build words, known from here on.
  const script::BuildWords& words = script::GetBuildWords();
  save::ChooseSaveFolder(runtime::Settings().save_folder_mode, words.brand_word, words.title_word,
                         s.options.game_folder, s.options.save_folder);
  save::ResetSaveState();
  return StepResult::kContinue;
}

StepResult HandleStartOptions(RunState& s) {
  const std::string& option = s.options.start_option;
  if (EqualsIgnoringCase(option, "/qvcfg")) {
    const std::string program =
        platform::JoinPath(FolderOf(s.options.executable_path), kSettingsProgram);
    if (!platform::IsExecutableProgram(program)) {
      ShowMessage("Corvane", MessageBoxKind::kOk, MessageBoxIcon::kError,
                  "The settings program \"%s\" is not installed.",
                  platform::Utf8ToCp932Lossy(program).c_str());
      return StepResult::kFail;
    }
    if (!s.platform->StartProcess(program, {"/qvcfg"})) {
      ShowMessage("Corvane", MessageBoxKind::kOk, MessageBoxIcon::kError,
                  "The settings program \"%s\" could not be started.",
                  platform::Utf8ToCp932Lossy(program).c_str());
      return StepResult::kFail;
    }
    return StepResult::kEnd;
  }
  if (EqualsIgnoringCase(option, "/info")) {
    ShowMessage("License Information", MessageBoxKind::kOk, MessageBoxIcon::kInformation, "%s",
                runtime::ErrorTextFor(100000).c_str());
    return StepResult::kEnd;
  }
  return StepResult::kContinue;
}

StepResult ScanPackArchives(RunState& s) {
  return s.hooks->load_pack_index() == 0 ? StepResult::kContinue : StepResult::kFail;
}

StepResult TakeFolderLock(RunState& s) {
  if (!s.options.take_instance_locks || s.appended_game_data) return StepResult::kContinue;
  return TakeGameLock(s, s.folder_lock, "folder-" + s.folder_name);
}

StepResult InitialiseTablesAndCheckDataFolder(RunState& s) {
  // Picks the blend kernels for this processor once, before any frame. A failed test write
  // marks the game folder read-only for the scripts.
  layer::ActiveKernels();
  runtime::MutableFacts().data_folder_read_only =
      !platform::CanCreateFilesIn(s.options.game_folder);
  return StepResult::kContinue;
}

StepResult ReadConfiguration(RunState& s) {
  if (s.hooks->load_configuration() != 0) return StepResult::kFail;
  s.hooks->apply_lookup_settings(s.hooks->config());
  sound::ConfigureSound(s.hooks->config().sound_switch);
  return StepResult::kContinue;
}

StepResult SizeWindowAndAllocateFrameBuffer(RunState& s) {
  const script::GameConfig& config = s.hooks->config();
  const platform::Size game{config.screen_width, config.screen_height};
  s.client_size =
      MainWindowClientSize(game, {runtime::Facts().desktop_width, runtime::Facts().desktop_height});
  switch (AllocateMainFrameBuffer(game.width, game.height)) {
    case FrameBufferResult::kOk:
      return StepResult::kContinue;
    case FrameBufferResult::kTooWide:
      ShowMessage("", MessageBoxKind::kOk, MessageBoxIcon::kError,
                  Sjis("ＣＧサイズが大きすぎます。X=%d, Y=%d").c_str(), game.width, game.height);
      break;
    case FrameBufferResult::kBadSize:
    case FrameBufferResult::kOutOfMemory:
      break;
  }
  runtime::ReportSystemError(100010);
  return StepResult::kFail;
}

StepResult CreateMainWindowAndTrees(RunState& s) {
  const script::GameConfig& config = s.hooks->config();
  // Windows learn before they exist whether the graphics hardware is to scale their pictures.
  present::SetPresentSettings(
      present::PresentSettingsFor(runtime::Settings().drawing_method, s.options.scaler));
  s.platform->SetHardwareScaling(present::CurrentPresentSettings().hardware);
  if (!s.platform->CreateMainWindow({config.title, s.client_size, config.resizable_frame != 0})) {
    ShowMessage(Sjis("エラー"), MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
                Sjis("ウィンドウが生成できませんでした。").c_str());
    return StepResult::kFail;
  }
  s.main_window_created = true;
  // Said only when the player or the system data file asked for the graphics hardware; the
  // default choice falls back quietly.
  const int method = runtime::Settings().drawing_method;
  const bool hardware_asked =
      s.options.scaler == present::ScalerChoice::kHardware ||
      (s.options.scaler == present::ScalerChoice::kFromSettings && (method == 0 || method == 1));
  if (hardware_asked && !s.platform->ScalesOnPresent(0)) {
    Trace("%s", Sjis("GPU描画が出来ませんでした。CPU描画に移行します。").c_str());
  }
  const platform::Size design{config.screen_width, config.screen_height};
  // The system data files choose how full screen scales and whether it may change the monitor's
  // resolution.
  window::InitialiseDisplay(design, s.client_size, runtime::Settings().scaling_code);
  window::Display().change_resolution = runtime::Settings().change_resolution_for_full_screen;
  window::InitialiseMainWindowRecord(config.title, design);
  // The window is shown now unless the game asks for it after its first frame.
  if (!config.show_window_after_first_frame) s.platform->ShowMainWindow();
  // The layer tree has the design size, whatever size the window's client area has.
  if (!layer::CreateLayerTree(config.screen_width, config.screen_height)) return StepResult::kFail;
  if (s.hooks->create_task_tree() != 0) return StepResult::kFail;
  s.task_tree_created = true;
  return StepResult::kContinue;
}

StepResult StartScriptSystem(RunState& s) {
  if (s.hooks->load_script_files() == 0 && s.hooks->start_system_task() == 0)
    return StepResult::kContinue;
  s.platform->DestroyMainWindow();
  s.main_window_created = false;
  return StepResult::kFail;
}

StepResult StartThreads(RunState& s) {
  const int workers = runtime::RenderWorkerCount(platform::ProcessorCount(),
                                                 runtime::Settings().render_worker_limit == 1);
  if (!runtime::StartRenderWorkers(workers)) return StepResult::kFail;
  if (!sound::StartSound(*s.platform, s.options.record_audio_path)) return StepResult::kFail;
  // Scripted input is handed over frame by frame on the main thread.
  if (s.hooks->config().game_thread && s.options.scripted_input.empty()) {
    if (!StartGameThread(s)) {
      ShowMessage("", MessageBoxKind::kOk, MessageBoxIcon::kError, "%s",
                  "The game thread could not be created.");
      return StepResult::kFail;
    }
  }
  return StepResult::kContinue;
}

// Commands and system variables are bound before the first script loads (loading copies the
// handlers) and before the global declarations are evaluated (they may read system variables).
// The game clocks start here.
StepResult RegisterCommandsAndSystemVariables(RunState&) {
  RegisterSubsystems();
  return StepResult::kContinue;
}

StepResult StartFramePacing(RunState& s) {
  // Frame pacing measures from here, so that start-up does not count as a late first frame.
  Pacer().Reset(s.platform->TimeMs());
  return StepResult::kContinue;
}

// The order is fixed: each step relies on what the steps before it set up.
constexpr Step kEntrySteps[] = {
    {"take the start lock", TakeStartLock},
    {"compute paths and names", ComputePathsAndNames},
    {"take the instance lock", TakeInstanceLock},
    {"release the start lock", ReleaseStartLock},
    {"look for appended game data", LookForAppendedGameData},
    {"initialise the critical section", InitialiseCriticalSection},
};

constexpr Step kEngineSteps[] = {
    {"keep arguments and read system information", KeepArgumentsAndReadSystemInformation},
    {"check the operating system", CheckOperatingSystem},
    {"build the unscrambling key", BuildUnscramblingKey},
    {"handle start options", HandleStartOptions},
    {"scan pack archives", ScanPackArchives},
    {"take the folder lock", TakeFolderLock},
    {"initialise tables and check the data folder", InitialiseTablesAndCheckDataFolder},
    {"read the configuration", ReadConfiguration},
    {"size the window and allocate the frame buffer", SizeWindowAndAllocateFrameBuffer},
    {"create the main window and object trees", CreateMainWindowAndTrees},
    {"register commands and system variables", RegisterCommandsAndSystemVariables},
    {"start the script system", StartScriptSystem},
    {"start threads", StartThreads},
    {"start frame pacing", StartFramePacing},
};

template <size_t N>
StepResult RunSteps(RunState& s, const Step (&steps)[N]) {
  for (const Step& step : steps) {
    Trace("startup: %s", step.name);
    StepResult r = step.run(s);
    if (r != StepResult::kContinue) return r;
  }
  return StepResult::kContinue;
}

}  // namespace

StepResult RunStartup(RunState& s) {
  StepResult r = RunSteps(s, kEntrySteps);
  if (r == StepResult::kContinue) r = RunSteps(s, kEngineSteps);
  if (r != StepResult::kContinue) ReleaseInstanceLocks(s);
  return r;
}

void ReleaseInstanceLocks(RunState& s) {
  s.folder_lock.Release();
  s.instance_lock.Release();
  s.start_lock.Release();
}

std::string InstanceNameFor(const std::string& absolute_game_folder) {
  std::string name = absolute_game_folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  for (char& c : name)
    if (c == '/') c = ':';
  return name;
}

std::string FolderNameFor(const std::string& absolute_game_folder) {
  std::string name = InstanceNameFor(absolute_game_folder);
  if (name.empty() || name.back() != ':') name.push_back(':');
  return name;
}

platform::Size MainWindowClientSize(platform::Size game_screen, platform::Size desktop) {
  if (game_screen.width <= desktop.width && game_screen.height <= desktop.height)
    return game_screen;
  return {desktop.width / 2, desktop.height / 2};
}

}  // namespace corvane::engine
