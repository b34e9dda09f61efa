/*
 * Builds the command table once: each of the 121 entries starts unnamed, then the vm, media and
 * system groups fill their commands through Define, which orders each command's arguments by id.
 * Series and Join assemble argument lists, and Intern keeps generated names alive for the
 * program's lifetime.
 */
#include "script/files/command_catalog.h"

#include <algorithm>
#include <deque>
#include <string>

#include "script/files/command_catalog_builder.h"

namespace corvane::script {
namespace catalog {

// Each call appends a new string, even for a name already pooled, so the pool grows with every
// call.
const char* Intern(const char* prefix, int number) {
  static std::deque<std::string> pool;  // a deque never moves the strings it holds
  pool.push_back(std::string(prefix) + std::to_string(number));
  return pool.back().c_str();
}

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

// For example, arguments with ids 0 and 3 become 0, UNUSED1, UNUSED2, 3. Equal ids keep their
// given order, and defining the same number again replaces its earlier spec.
void Define(Table& table, int number, const char* name, std::vector<Arg> args) {
  std::stable_sort(args.begin(), args.end(),
                   [](const Arg& a, const Arg& b) { return a.id < b.id; });
  CommandSpec& spec = table[number];
  spec.number = number;
  spec.name = name;
  spec.args.clear();
  for (const Arg& arg : args) {
    // Ids no handler reads still need a definition so that ids stay positions in the file.
    while (static_cast<int>(spec.args.size()) < arg.id) {
      const int gap = static_cast<int>(spec.args.size());
      spec.args.push_back({Intern("UNUSED", gap), static_cast<uint8_t>(gap), kNone, 0});
    }
    spec.args.push_back({arg.name, static_cast<uint8_t>(arg.id), arg.kind, arg.check});
  }
}

}  // namespace catalog

const std::array<CommandSpec, 121>& CommandCatalog() {
  static const catalog::Table table = [] {
    catalog::Table t;
    for (int n = 0; n < 121; ++n) t[n] = CommandSpec{n, "", {}};
    catalog::DefineVmCommands(t);
    catalog::DefineMediaCommands(t);
    catalog::DefineSystemCommands(t);
    return t;
  }();
  return table;
}

}  // namespace corvane::script
