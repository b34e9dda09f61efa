// The VM's own system variables: the game clocks, the call level's parameters, paths, machine
// facts and the message buffer. This file holds the state that belongs to them (the game
// clocks, the start-up local time, the stored folder paths) and the entry that installs the
// slot table into the variable store; other owners bind their numbers through
// system_variable_registry.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::vm {

// Clears every slot, binds the VM's own numbers, installs the slot table into the store
// (system_variable_hooks.h) and the game clocks' pause listener, starts the four game clocks at the
// current system time and records the local time of start-up. Everything kept here returns to its
// start-up value, so a second run in the same process starts afresh. Called once by start-up, when
// the clocks start.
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

// --- Stored folder paths (code page 932) ----------------------------------------------------
// The current sound folder ("S0") and menu folder ("M0") against which the sound and menu
// commands resolve relative names. At most kStoredPathLimit bytes. The layer path (128) belongs
// to the layer subsystem.
constexpr size_t kStoredPathLimit = 255;
std::string& CurrentSoundFolder();
std::string& CurrentMenuFolder();

}  // namespace corvane::vm
