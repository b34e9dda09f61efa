// SAVE, LOAD and SAVEBUFCLEAR: the pending blocks per block number, the 500 memory save slots,
// flushing into save files (new, appended or merged, always written whole to a temporary file
// and renamed over the old one) and restoring variables, groups of variables, layers and the
// slots themselves. Also the save system variables: 105 (the save folder), 112 (its mode) and
// 121 (the engine settings' script option).
#pragma once
#include <string>
#include <string_view>

#include "save/save_format.h"

namespace corvane::save {

void RegisterSaveCommands();
// Drops every pending block and empties every memory slot (start-up, tests).
void ResetSaveState();

// Runs after a layer was restored from save data; the engine resets its frame pacing there, so
// that the time spent loading does not count as a late frame.
using LayerRestoredHook = void (*)();
void SetLayerRestoredHook(LayerRestoredHook hook);

// A save file name as scripts give it, made into the file's name: ASCII letters lowered and "/"
// made "\" (two-byte characters kept whole), at most 32 characters (a two-byte character counts
// as one), no "\", ".sd" appended when it does not end in it.
enum class NameCheck { kOk, kTooLong, kBackslash };
NameCheck SaveFileName(std::string_view given, std::string* out);

// The content of memory slot i (0..499), empty when it holds nothing (tests).
const Bytes& MemorySlot(int slot);

}  // namespace corvane::save
