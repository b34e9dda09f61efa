// The program from start to end: start-up, the main loop and shutdown, on a given backend.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_hooks.h"
#include "engine/scripted_input.h"
#include "platform/platform.h"
#include "present/presenter.h"

namespace corvane::engine {

struct RunOptions {
  std::string game_folder;             // UTF-8 path of the game's folder
  std::string executable_path;         // UTF-8; started again for a restart
  std::vector<std::string> arguments;  // the command line as given (UTF-8), program name first
  // What scripts read as the command line: the program name, then the game's own arguments.
  // Empty: the whole command line.
  std::vector<std::string> game_arguments;
  // The start option given first on the command line: "/info" or "/qvcfg" (any letter case).
  std::string start_option;
  // Single-instance locks; off for headless runs so that tests can run side by side.
  bool take_instance_locks = true;
  int64_t max_frames = -1;  // end normally after this many frame steps; -1 for no limit
  // At exit, window 0's last composed frame is written here as PNG ("": none).
  std::string screenshot_path;
  // The folder save files go to for this run ("": the folder the system data files choose).
  std::string save_folder;
  // The mixer's output from start-up to exit is written here as a WAV file ("": none).
  std::string record_audio_path;
  // How pictures are scaled to windows of another size (--scaler).
  present::ScalerChoice scaler = present::ScalerChoice::kFromSettings;
  const EngineHooks* hooks = nullptr;  // nullptr: DefaultEngineHooks()
  // Input events by frame (--input); a run with scripted input runs its frames on the main
  // thread, so that each frame's events reach it before that frame's input snapshot.
  std::vector<ScriptedEvent> scripted_input;
};

enum class RunEnd {
  kNormal,         // the main loop ran and ended
  kQuietEnd,       // start-up ended on purpose: another copy runs, "/info", "/qvcfg"
  kStartupFailed,  // start-up failed after its message
};

struct RunResult {
  RunEnd end = RunEnd::kNormal;
  int exit_code = 0;               // the main loop's exit code
  std::string note;                // a line for the terminal (UTF-8), or ""
  int64_t frames = 0;              // frame steps run
  bool screenshot_failed = false;  // a screenshot was asked for and could not be written
};

RunResult RunProgram(platform::Platform& platform, const RunOptions& options);

}  // namespace corvane::engine
