/*
 * Reads the game folder's settings file and merges three layers of build words: built-in defaults,
 * the file's values, and command-line overrides. One function-local WordState holds the file
 * layer, the overrides and the merged result. Every path that changes a layer ends with Recompute,
 * so GetBuildWords always returns the latest merge, whatever order LoadBuildWords and
 * SetBuildWordOverrides run in. LoadBuildWords reads the text and passes it to ParseGameSettings,
 * which sends each line to ParseLine; the file layer is replaced only when every line parses.
 */
#include "script/format/build_words.h"

#include <utility>

#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/game_files.h"
#include "script/format/malformed_file.h"

namespace corvane::script {
namespace {

// The file layer and the overrides are kept apart, so reloading the file never erases command-line
// values, and clearing an override brings back the file's word.
struct WordState {
  BuildWords from_file;  // defaults, then the settings file
  std::optional<std::string> title_override, brand_override;
  BuildWords effective;
};

// A function-local static is built on first use, so its construction does not depend on the order
// other files are initialised.
WordState& State() {
  static WordState state;
  return state;
}

// Overrides win word by word; memory_budget_mb comes only from the defaults or the file.
void Recompute() {
  WordState& s = State();
  s.effective = s.from_file;
  if (s.title_override) s.effective.title_word = *s.title_override;
  if (s.brand_override) s.effective.brand_word = *s.brand_override;
}

// Strips spaces, tabs and carriage returns, so CRLF files parse like LF ones; an all-blank line
// becomes empty.
std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// A value may be quoted to keep spaces at its ends.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Blank lines, lines starting with # or ;, and unknown keys all return true. Only the first '='
// splits the line, so a value may itself contain '='. Every error is prefixed with "line N: ".
bool ParseLine(std::string_view line, int line_number, BuildWords* words, std::string* error) {
  const std::string where = "line " + std::to_string(line_number) + ": ";
  line = Trim(line);
  if (line.empty() || line.front() == '#' || line.front() == ';') return true;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    *error = where + "expected \"key = value\"";
    return false;
  }
  std::string_view key = Trim(line.substr(0, equals));
  std::string_view value = Unquote(Trim(line.substr(equals + 1)));
  if (key == "memory_budget_mb") {
    uint64_t mb = 0;
    // Allowing at most nine digits keeps mb below 10^9, so the uint64_t sum cannot overflow. For
    // example "512" gives 512, while "0", "-5" and "1e3" are refused.
    bool digits = !value.empty() && value.size() <= 9;
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      // Once a non-digit is seen, digits stays false and no further digits are added.
      if (digits) mb = mb * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!digits || mb == 0) {
      *error = where + "memory_budget_mb must be a number of MiB from 1 to 999999999";
      return false;
    }
    words->memory_budget_mb = mb;
    return true;
  }
  std::string* target = nullptr;
  if (key == "title_word") target = &words->title_word;
  if (key == "brand_word") target = &words->brand_word;
  // A key that is neither memory_budget_mb nor one of the two words is skipped without error.
  if (!target) return true;
  if (value.empty()) {
    *error = where + std::string(key) + " must not be empty";
    return false;
  }
  std::string converted;
  // The words are stored as code page 932 bytes; a value that cannot be converted is refused, not
  // altered.
  if (!platform::Utf8ToCp932(value, &converted)) {
    *error = where + "the value of " + std::string(key) + " has no code page 932 form";
    return false;
  }
  *target = std::move(converted);
  return true;
}

}  // namespace

bool ParseGameSettings(std::string_view text, BuildWords* words, std::string* error) {
  // Skips a UTF-8 byte order mark, so the first key still matches.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line_number = 0;
  size_t pos = 0;
  // Using <= parses a last line that has no newline. Text ending in '\n' also yields one empty
  // final line, which ParseLine accepts: for "a=1\n", pos runs 0, then 4 (the size), then 5, which
  // ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // Lines count from 1; the first bad line stops parsing, leaving *words partly updated.
    if (!ParseLine(text.substr(pos, end - pos), ++line_number, words, error)) return false;
    pos = end + 1;
  }
  return true;
}

void SetBuildWordOverrides(std::optional<std::string> title_word,
                           std::optional<std::string> brand_word) {
  WordState& s = State();
  // Both are cleared first, so passing nullopt also drops any earlier override for that word.
  s.title_override.reset();
  s.brand_override.reset();
  // The lossy conversion means a command-line word is never refused, unlike a settings-file value.
  if (title_word) s.title_override = platform::Utf8ToCp932Lossy(*title_word);
  if (brand_word) s.brand_override = platform::Utf8ToCp932Lossy(*brand_word);
  Recompute();
}

int LoadBuildWords() {
  WordState& s = State();
  // Resetting the file layer before reading means a missing or bad file leaves only the defaults
  // (plus overrides) in effect.
  s.from_file = BuildWords();
  Recompute();
  // An empty game folder means the current directory.
  std::string folder = resource::GameFolder().empty() ? "." : resource::GameFolder();
  std::string path = platform::JoinPath(folder, kGameSettingsFile);
  // A missing settings file is not an error: the defaults stay and 0 is returned.
  if (!platform::IsRegularFile(path)) return 0;
  std::vector<uint8_t> bytes;
  if (platform::ReadWholeFile(path, &bytes) != platform::FileStatus::kOk) {
    runtime::ReportSystemError(104010, true, {kGameSettingsFile});
    return -1;
  }
  // Parsing into a local means a malformed file changes none of the words in effect.
  BuildWords words;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseGameSettings(text, &words, &error)) {
    ReportMalformedFile(kGameSettingsFile, error);
    return -1;
  }
  s.from_file = std::move(words);
  Recompute();
  return 0;
}

const BuildWords& GetBuildWords() {
  return State().effective;
}

void ResetBuildWords() {
  // Clears the overrides too; Recompute then copies the defaults into effective.
  State() = WordState();
  Recompute();
}

}  // namespace corvane::script
