// What the window code keeps for scripts: the files dropped on the game window (system variables
// 14 and 15), the window requests (117..120) and the last menu command (132).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::window {

// The files dropped on the game window (code page 932 paths). Replacing the list sets the count
// to its size; scripts may change the count, never the entries. Takes the process-wide lock.
void ReplaceFileList(std::vector<std::string> entries);

// The maximise, minimise, close and double-click requests of the game windows (0..3), which the
// window code sets and scripts clear.
constexpr int kWindowRequestCount = 4;
uint8_t& WindowRequest(int which);
// The last menu command chosen.
int64_t& LastMenuCommand();

// Binds system variables 14, 15, 117..120 and 132 and clears the state.
void RegisterWindowStateVariables();

}  // namespace corvane::window
