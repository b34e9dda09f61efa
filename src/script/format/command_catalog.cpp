/*
 * Builds the command catalogue once and answers lookups on it. CommandCatalog fills every slot
 * with an unnamed entry, then runs the per-subsystem Define* functions, which use Series, Join and
 * Define to describe arguments; DefineErrorMode runs last. Define sorts each command's arguments
 * by id and pads gaps with UNUSED<id> entries of kind kNone, so an argument's id equals its index
 * in args. The lookups compare keywords ignoring ASCII case and skip the padding entries.
 */
#include "script/format/command_catalog.h"

#include <algorithm>
#include <deque>
#include <string>

#include "script/format/command_catalog_builder.h"

namespace corvane::script {
namespace catalog {

// Every call appends a new string, even for a name seen before. A deque's push_back does not
// relocate existing elements, so the returned pointers stay valid for the life of the process.
const char* Intern(const char* prefix, int number) {
  static std::deque<std::string> pool;  // a deque never moves the strings it holds
  pool.push_back(std::string(prefix) + std::to_string(number));
  return pool.back().c_str();
}

// For example, Series("BLUR", 2, 6, 47, kNum) yields BLUR2..BLUR7 with ids 47..52.
std::vector<Arg> Series(const char* prefix, int first_number, int count, int first_id, uint8_t kind,
                        uint8_t check) {
  std::vector<Arg> args;
  for (int i = 0; i < count; ++i) {
    args.push_back({first_id + i, Intern(prefix, first_number + i), kind, check});
  }
  return args;
}

std::vector<Arg> Join(std::initializer_list<std::vector<Arg>> parts) {
  std::vector<Arg> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Calling it again for the same command clears and replaces its arguments.
void Define(Table& table, CommandId id, const char* name, std::vector<Arg> args) {
  const int number = Number(id);
  std::stable_sort(args.begin(), args.end(),
                   [](const Arg& a, const Arg& b) { return a.id < b.id; });
  CommandEntry& command = table[number];
  command.number = number;
  command.name = name;
  command.args.clear();
  for (const Arg& arg : args) {
    // Ids no handler reads still need a definition so that ids stay positions in the file.
    while (static_cast<int>(command.args.size()) < arg.id) {
      const int gap = static_cast<int>(command.args.size());
      command.args.push_back({Intern("UNUSED", gap), static_cast<uint8_t>(gap), kNone, 0});
    }
    command.args.push_back({arg.name, static_cast<uint8_t>(arg.id), arg.kind, arg.check});
  }
}

}  // namespace catalog

namespace {

// Only a-z are folded; every other byte, including code page 932 bytes, must match exactly.
bool SameKeyword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

bool IsUnusedArgument(const ArgumentEntry& arg) {
  // Both tests are needed: a real kNone argument such as a jump target is not padding unless its
  // name starts with UNUSED.
  return arg.value_kind == catalog::kNone && std::string_view(arg.name).starts_with("UNUSED");
}

int FindCommandNumber(std::string_view name) {
  // An empty name is rejected first, because unbound slots have the name "" and would otherwise
  // match.
  if (name.empty()) return -1;
  // A linear scan in number order; the first match wins.
  for (const CommandEntry& command : CommandCatalog()) {
    if (SameKeyword(command.name, name)) return command.number;
  }
  return -1;
}

const ArgumentEntry* FindArgument(int number, std::string_view keyword) {
  // Out-of-range numbers give nullptr instead of indexing past the array.
  if (number < 0 || number >= static_cast<int>(CommandCatalog().size())) return nullptr;
  for (const ArgumentEntry& arg : CommandCatalog()[static_cast<size_t>(number)].args) {
    // Padding is skipped, so a keyword such as UNUSED5 never resolves.
    if (!IsUnusedArgument(arg) && SameKeyword(arg.name, keyword)) return &arg;
  }
  return nullptr;
}

const char* CheckCodeRange(uint8_t check_code) {
  static const char* const kRanges[29] = {
      "",
      ">= 0",
      ">= 1",
      "0..1",
      "0..2",
      "0..3",
      "1..3",
      "0..4",
      "0..8",
      "1..8",
      "0..15",
      "0..18",
      "0..256",
      "1..256",
      "0..512",
      "0..1024",
      "1..1024",
      "128..1024",
      "0..2048",
      "1..2048",
      "0..8192",
      "1..8192",
      "16..8192",
      "128..8192",
      "colour or -1",
      "colour",
      "0..screen width - 1",
      "0..screen height - 1",
      "0..3",
  };
  // Codes 29 and above give "", the same as code 0.
  return check_code < 29 ? kRanges[check_code] : "";
}

const std::array<CommandEntry, kCommandCount>& CommandCatalog() {
  // The lambda runs once, during static initialisation; every later call returns the same table.
  static const catalog::Table table = [] {
    catalog::Table t;
    for (int n = 0; n < kCommandCount; ++n) t[n] = CommandEntry{n, "", {}};
    catalog::DefineVmCommands(t);
    catalog::DefineMediaCommands(t);
    catalog::DefineSystemCommands(t);
    catalog::DefineErrorMode(t);
    return t;
  }();
  return table;
}

}  // namespace corvane::script
