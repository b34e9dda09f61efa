// Start-up in its fixed order: the entry steps around the single-instance guards, then the engine
// initialisation. Every step's name goes to the diagnostic trace as "startup: <name>" before it
// runs, so the order can be watched.
#pragma once
#include "engine/run_state.h"

namespace corvane::engine {

enum class StepResult { kContinue, kEnd, kFail };

// The entry steps (locks, paths, appended game data) and the engine initialisation. kContinue when the main loop is to run; kEnd
// when start-up ended on purpose (another copy runs, a start option did its work); kFail after
// the failure was shown.
StepResult RunStartup(RunState& state);

// Releases the single-instance locks.
void ReleaseInstanceLocks(RunState& state);

// The instance and folder names of a game folder: the absolute path with every "/" replaced by
// ":" (the folder name ends with ":").
std::string InstanceNameFor(const std::string& absolute_game_folder);
std::string FolderNameFor(const std::string& absolute_game_folder);

// The screen-size rule: the game screen when it fits on the desktop, else half the desktop.
platform::Size MainWindowClientSize(platform::Size game_screen, platform::Size desktop);

}  // namespace corvane::engine
