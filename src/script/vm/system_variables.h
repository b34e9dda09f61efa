// The system variables (numbers 0..999): what a script reads from each number and what an
// assignment to it does. Their values live in the runtime: clocks, the call level's parameters,
// paths, machine facts, the message buffer, the key table of the input system. This file holds
// the state that belongs to the system variables themselves (the game clocks, the start-up local
// time, the key table, the stored folder paths, the dropped-file list and the window requests)
// and the entry that installs the readers and writers into the variable store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::vm {

// Installs the readers and writers (system_variable_hooks.h) and the game clocks' pause
// listener, starts the four game clocks at the current system time and records the local time
// of start-up. Everything kept here returns to its start-up value, so a second run in the same
// process starts afresh. Called once by start-up, when the clocks start.
void InstallSystemVariables();

// --- Game clocks 1..4 ---------------------------------------------------------------------------
// A game clock counts milliseconds since its base; a stopped clock holds its value. They share
// the process-wide lock with the pause state, so other threads may call these. Clock numbers
// outside 1..4 read 0 and are ignored.
constexpr int kGameClockCount = 4;
uint32_t ReadGameClock(int clock);
void StopGameClock(int clock);
void RunGameClock(int clock);
bool GameClockRunning(int clock);
// Moves the base of every running clock forward, so that they do not count a pause.
void AddPauseToGameClocks(uint32_t paused_ms);

// --- Key table ----------------------------------------------------------------------------------
// One entry per key-table index: the named keys' indices come from the named-key table of the
// command definitions; joystick j (0..15) has its four directions at 384 + 36j + d and its
// buttons at 388 + 36j + b. The input system fills the entries; scripts read them and may write
// counters and press counts.
constexpr int kKeyTableSize = 1056;
constexpr int kFirstJoystickIndex = 384;
constexpr int kJoystickStride = 36;
constexpr int kJoystickCount = 16;
constexpr int kJoystickButtons = 32;
constexpr uint8_t kKeyUp = 0;
constexpr uint8_t kKeyDown = 2;

struct KeyTableEntry {
  uint8_t mode = kKeyUp;    // kKeyUp or kKeyDown
  int64_t counter = 0;      // frames held (positive) or released (negative)
  int64_t press_count = 0;  // presses counted by the input system
};
// nullptr outside 0..kKeyTableSize-1.
KeyTableEntry* KeyTableAt(int64_t index);

// The counter rule of script assignments: a held key's counter takes only positive values, a
// released key's only negative ones; any value that contradicts the key's state clears it.
void AssignKeyCounter(KeyTableEntry* entry, int64_t value);

// The last key pressed (a virtual-key code) and the last mouse button.
uint32_t& LastKey();
uint32_t& LastMouseButton();

// --- Stored folder paths (code page 932) ----------------------------------------------------
// The current layer path ("W0"), sound folder ("S0") and menu folder ("M0") against which
// the layer, sound and menu commands resolve relative names. At most kStoredPathLimit bytes.
constexpr size_t kStoredPathLimit = 255;
std::string& CurrentLayerPath();
std::string& CurrentSoundFolder();
std::string& CurrentMenuFolder();

// --- Window facts kept for scripts ----------------------------------------------------------
// The files dropped on the game window (code page 932 paths). Replacing the list sets the count
// to its size; scripts may change the count, never the entries. Takes the process-wide lock.
void ReplaceFileList(std::vector<std::string> entries);

// The maximise, minimise, close and double-click requests of the game windows (0..3), which the
// window code sets and scripts clear.
constexpr int kWindowRequestCount = 4;
uint8_t& WindowRequest(int which);
// The last menu command chosen.
int64_t& LastMenuCommand();

}  // namespace corvane::vm
