// Helpers the catalogue's per-subsystem files use to describe their commands compactly. Internal
// to the catalogue: nothing outside src/script/files/command_catalog*.cpp includes it.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "script/format/command_catalog.h"
#include "script/format/command_ids.h"

namespace corvane::script::catalog {

// Value kinds of the command definition file.
inline constexpr uint8_t kNum = 0;   // evaluated to a 64-bit integer
inline constexpr uint8_t kStr = 1;   // evaluated into a text buffer
inline constexpr uint8_t kDef = 2;   // handed to the handler unevaluated
inline constexpr uint8_t kNone = 3;  // nothing fetched (jump targets, ids no handler reads)

struct Arg {
  int id;
  const char* name;
  uint8_t kind = kNum;
  uint8_t check = 0;
};

using Table = std::array<CommandEntry, kCommandCount>;

// A name that lives as long as the process (for generated names such as INT1..INT16).
const char* Intern(const char* prefix, int number);

// A run of arguments PREFIX<first_number>.. with consecutive ids starting at first_id.
std::vector<Arg> Series(const char* prefix, int first_number, int count, int first_id, uint8_t kind,
                        uint8_t check = 0);

// Defines command `number`. Arguments are sorted by id; ids nobody defines between them become
// placeholders (kind kNone) so that definition k always describes argument id k.
void Define(Table& table, CommandId id, const char* name, std::vector<Arg> args = {});
std::vector<Arg> Join(std::initializer_list<std::vector<Arg>> parts);

// The per-subsystem parts of the catalogue.
void DefineVmCommands(Table& table);
void DefineMediaCommands(Table& table);
void DefineSystemCommands(Table& table);
void DefineErrorMode(Table& table);  // after all the others: it names them

}  // namespace corvane::script::catalog
