// The two words a game build fixes: the title word, whose CRC-32 is the key that scrambles the
// compiled scripts, and the brand word, which names the save folder. One installed runtime
// serves many games, so both are settings: defaults below, the game folder's settings file
// "corvane.ini" over them, and the command line over both.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::script {

struct BuildWords {
  std::string title_word = "dunmarsh";  // code page 932 bytes
  std::string brand_word = "VORALE";
  // The memory budget of variables and tasks in MiB (memory_budget_mb); 0 for the default, a
  // quarter of physical memory.
  uint64_t memory_budget_mb = 0;
};

// The per-game settings file, looked up as a loose file in the game folder.
inline constexpr std::string_view kGameSettingsFile = "corvane.ini";

// Command-line values (UTF-8); they win over the settings file. nullopt leaves a word alone.
void SetBuildWordOverrides(std::optional<std::string> title_word,
                           std::optional<std::string> brand_word);

// Reads the game folder's settings file when there is one. 0 (also when the file is absent), or
// -1 after a malformed file was reported (104070 with the line at fault).
int LoadBuildWords();

// The words in effect: defaults, then the settings file (if LoadBuildWords read one), then the
// command-line overrides.
const BuildWords& GetBuildWords();

// Parses the settings text (UTF-8, "key = value" lines). Keys it does not know are skipped so
// that later settings can share the file. False with a message naming the line at fault.
bool ParseGameSettings(std::string_view text, BuildWords* words, std::string* error);

// Forgets the settings file and the overrides (tests).
void ResetBuildWords();

}  // namespace corvane::script
