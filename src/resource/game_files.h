// Finding and reading a game's files by the names scripts and compiled files use: code page 932,
// "\" separators, any letter case. The full lookup order (memory cache, compiler hand-over,
// packs, loose files) lives here; loose files are matched case-insensitively on case-sensitive
// file systems through cached folder listings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource {

enum class ReadOutcome { kOk, kNotFound, kUnreadable, kPackNotOpenable };

// The game's folder (UTF-8 host path). Clears the cached listings.
void SetGameFolder(const std::string& folder);
const std::string& GameFolder();

// Finds and reads a whole file.
ReadOutcome ReadGameFile(std::string_view name, std::vector<uint8_t>* out);

// The same, reporting a failed lookup as a system error: 104060 not found, 104010 unreadable,
// 901040 pack not openable, each with the name as looked up. True when the file was read.
bool ReadGameFileOrReport(std::string_view name, std::vector<uint8_t>* out);

// The host path of a loose file found for a game name, or "" when there is none.
std::string FindLooseFile(std::string_view name);

// Files that tests provide in memory; they are found before every other source.
void AddTestFile(std::string_view name, std::vector<uint8_t> data);
void ClearTestFiles();

}  // namespace corvane::resource
