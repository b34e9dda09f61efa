// The command definition file (qvbin\qvc.qbn): names of every command and argument, how each
// argument is fetched, its range check, the errno texts and the named-key table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/format/command_ids.h"

namespace corvane::script {

enum class ValueKind : uint8_t { kNumeric = 0, kString = 1, kDeferred = 2 };

// The value kind byte of an argument that is not fetched at all (any byte above 2 means that).
constexpr uint8_t kValueKindNone = 0xFF;

constexpr int kMaxCommandCount = kCommandCount;
constexpr int kErrnoTextCount = 37;
constexpr int kNamedKeyCount = 256;
constexpr int kFirstNamedKeyVariable = 147;

struct CommandDefinition {
  std::string_view name;
  std::vector<std::string_view> arg_names;
  std::vector<uint8_t> value_kinds;  // raw bytes: 0 numeric, 1 string, 2 deferred, other: none
  std::vector<uint8_t> check_codes;
};

// Move-only: the names point into the image, which a move keeps in place.
struct CommandDefinitionSet {
  CommandDefinitionSet() = default;
  CommandDefinitionSet(CommandDefinitionSet&&) = default;
  CommandDefinitionSet& operator=(CommandDefinitionSet&&) = default;
  CommandDefinitionSet(const CommandDefinitionSet&) = delete;
  CommandDefinitionSet& operator=(const CommandDefinitionSet&) = delete;

  std::vector<uint8_t> image;  // the file; the names point into it
  std::vector<CommandDefinition> commands;
  std::vector<std::string_view> errno_texts;  // 37
  uint8_t named_keys[kNamedKeyCount] = {};
};

// Parses a file image (moved into out). On a malformed file (truncated, a count that runs past
// the data, more than 121 commands) returns false with a message that says what is wrong; never
// reads outside the image.
bool ParseCommandDefinitions(std::vector<uint8_t> image, CommandDefinitionSet* out,
                             std::string* error);

// The file name as looked up.
inline constexpr std::string_view kCommandDefinitionFile = "qvbin\\qvc.qbn";

// Finds, reads, parses and installs qvbin\qvc.qbn. 0, or -1
// after the error was reported (the lookup outcome, or 104070 naming the file).
int LoadCommandDefinitions();
// Installs an already parsed set (tests).
void InstallCommandDefinitions(CommandDefinitionSet set);
// Forgets the installed set.
void ResetCommandDefinitions();

std::string_view CommandName(int command);               // "" when unknown
std::string_view ArgumentName(int command, int arg_id);  // "" when unknown
uint8_t ArgumentValueKind(int command, int arg_id);      // kValueKindNone when unknown
uint8_t ArgumentCheckCode(int command, int arg_id);      // 0 when unknown
std::string_view ErrnoText(int errno_value);             // 0..36, else ""
uint8_t NamedKeySlot(int system_variable);               // for numbers 147..402, else 0

// The outcome of a range check: error_id 0 when the value passes, else the id to report with the
// bounds its message names (101000: min and max; 101010: min; 101210: max 3; 101020, 101030 and
// 101220 name only the value).
struct RangeCheck {
  int32_t error_id = 0;
  int64_t min = 0;
  int64_t max = 0;
  bool passed() const { return error_id == 0; }
};

// The range check of a check code (0..28; higher codes check nothing) on a 64-bit value. Codes
// 26 and 27 use the given logical screen size.
RangeCheck CheckArgumentRange(uint8_t check_code, int64_t value, int32_t screen_width,
                              int32_t screen_height);

// The same, as the error id (0 when it passes) with the bounds through the out-pointers.
int32_t CheckArgumentValue(uint8_t check_code, int64_t value, int32_t screen_width,
                           int32_t screen_height, int64_t* min_out = nullptr,
                           int64_t* max_out = nullptr);

}  // namespace corvane::script
