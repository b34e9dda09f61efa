// The engine's catalogue of its 121 commands: names, arguments (name, id, value kind, range check
// code), plus the errno texts, the named-key table and readable default error texts. The
// assembler writes the command definition and error-text files from it; tests check the runtime
// against it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/format/command_ids.h"

namespace corvane::script {

struct ArgumentEntry {
  const char* name;    // the keyword authors write
  uint8_t id;          // argument id within the command
  uint8_t value_kind;  // 0 numeric, 1 string, 2 deferred, 3 nothing fetched
  uint8_t check_code;  // 0..28
};

struct CommandEntry {
  int number;                       // 0..120
  const char* name;                 // "" for an unbound slot
  std::vector<ArgumentEntry> args;  // in id order, ids 0..n-1
};

// Indexed by command number.
const std::array<CommandEntry, kCommandCount>& CommandCatalog();

// An id no handler reads, defined only so that ids stay positions (keyword UNUSED<id>).
bool IsUnusedArgument(const ArgumentEntry& arg);
// The number of the command with this name (ASCII letters in either case), or -1.
int FindCommandNumber(std::string_view name);
// The argument of command `number` whose keyword is `keyword` (either case), or nullptr.
const ArgumentEntry* FindArgument(int number, std::string_view keyword);
// The values a check code accepts, for people: "0..256", "colour or -1"; "" for code 0.
const char* CheckCodeRange(uint8_t check_code);

// The default error texts are the runtime's (runtime/error_catalog.h).

const std::array<const char*, 37>& ErrnoTextCatalog();  // UTF-8
const std::array<uint8_t, 256>& NamedKeyTableCatalog();
// A name for each named key ("ANY", "LBUTTON", "A", "F1", ...) that scripts may use for the
// system variables of that key; "" for named keys that address no key.
const std::array<const char*, 256>& NamedKeyNames();

}  // namespace corvane::script
