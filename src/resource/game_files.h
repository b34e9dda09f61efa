// Finding and reading a game's files by the names scripts and compiled files use: code page 932,
// "\" separators, any letter case. The whole lookup order (memory cache, compiler hand-over,
// packs, loose files) is in file_lookup.h; these are its simple forms for loaders, and the
// mapping of game names to loose files: on case-sensitive file systems each path component is
// matched case-insensitively through cached folder listings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource {

enum class ReadOutcome { kOk, kNotFound, kUnreadable, kPackNotOpenable };

// The game's folder (UTF-8 host path): loose files and packs are found under it. Clears the
// cached listings.
void SetGameFolder(const std::string& folder);
const std::string& GameFolder();

// A name that starts with the game folder as scripts see it ("\home\me\game\cg\a.png", built
// from the folder system variable) without that folder; any other name unchanged.
std::string_view WithoutGameFolderPrefix(std::string_view name);

// Finds (FindFile, no type) and reads a whole file. Read failures are reported by the readers
// themselves (104010, 104030, 104100, ...); the lookup outcome is returned, not reported.
ReadOutcome ReadGameFile(std::string_view name, std::vector<uint8_t>* out);

// The same, also reporting a failed lookup as a system error: 104060 not found, 901040 naming
// the pack that cannot be opened. True when the file was read.
bool ReadGameFileOrReport(std::string_view name, std::vector<uint8_t>* out);

// Folders outside the game folder that scripts may address by absolute name: the save,
// user-data and documents folders that system variables hand them (host paths; empty ones are
// ignored). Names that start with one of them are found and created below it.
void SetExtraRoots(std::vector<std::string> host_folders);

// The host path of a loose file or folder found for a game name, or "" when there is none.
// A name never leaves the game folder or the extra folder it starts with: ".." components,
// other absolute paths and drive letters fail.
std::string FindLooseFile(std::string_view name);

// The host path a name addresses inside the game folder (or the extra folder it starts with), for
// files the engine creates, copies or deletes: existing components are matched without case, new
// ones are converted from code page 932. "" for a name that would leave those folders (another
// absolute name, a drive, ".."), names no component (the folder itself) or has no UTF-8 form.
std::string HostPathInGameFolder(std::string_view name);

// Forgets the cached folder listings (after the engine itself created or deleted files).
void InvalidateFolderListings();

}  // namespace corvane::resource
