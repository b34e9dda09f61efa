// The command definition file (qvbin\qvc.qbn): names of every command and argument, how each
// argument is fetched, its range check, the errno texts and the named-key table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::script {

enum class ValueKind : uint8_t { kNumeric = 0, kString = 1, kDeferred = 2 };

struct CommandDefinition {
  std::string_view name;
  std::vector<std::string_view> arg_names;
  std::vector<uint8_t> value_kinds;  // raw bytes: 0 numeric, 1 string, 2 deferred, other: none
  std::vector<uint8_t> check_codes;
};

struct CommandDefinitionSet {
  std::vector<uint8_t> image;  // the file; the names point into it
  std::vector<CommandDefinition> commands;
  std::vector<std::string_view> errno_texts;  // 37
  uint8_t named_keys[256] = {};
};

// Parses a file image (moved into out). On a malformed file returns false with a message that
// says what is wrong; never reads outside the image.
bool ParseCommandDefinitions(std::vector<uint8_t> image, CommandDefinitionSet* out,
                             std::string* error);

// Finds, reads and parses qvbin\qvc.qbn, then builds the command table. 0 or -1.
int LoadCommandDefinitions();
// Installs an already parsed set (tests) and builds the command table.
void InstallCommandDefinitions(CommandDefinitionSet set);

std::string_view CommandName(int command);  // "" when unknown
std::string_view ArgumentName(int command, int arg_id);
uint8_t ArgumentValueKind(int command, int arg_id);  // 0xFF (nothing fetched) when unknown
uint8_t ArgumentCheckCode(int command, int arg_id);  // 0 when unknown
std::string_view ErrnoText(int errno_value);         // 0..36
uint8_t NamedKeySlot(int system_variable);           // for numbers 147..402

// The range check of a check code (0..28) on a 64-bit value. Returns 0 when it passes, else the
// error id to report (101000, 101010, 101020, 101030, 101210 or 101220). Codes 26 and 27 use
// the given logical screen size; *max_out receives the bound the message names.
int32_t CheckArgumentValue(uint8_t check_code, int64_t value, int32_t screen_width,
                           int32_t screen_height, int64_t* min_out = nullptr,
                           int64_t* max_out = nullptr);

}  // namespace corvane::script
