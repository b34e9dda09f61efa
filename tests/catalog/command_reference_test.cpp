// docs/commands.md is rendered from the catalogue; this test keeps the two in step. Run the test
// program with CORVANE_UPDATE_DOCS=1 to rewrite the file after changing the catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "script/format/command_catalog.h"

namespace corvane::script {
namespace {

// Maps value_kind 0, 1 and 2 to the words the reference uses; every other kind, including 3, reads
// as not evaluated.
const char* KindName(uint8_t kind) {
  switch (kind) {
    case 0:
      return "number";
    case 1:
      return "text";
    case 2:
      return "deferred";
    default:
      return "not evaluated";
  }
}

// Builds one table cell, joining used arguments with <br>; command 1's argument 3, for example,
// renders as 3 `OPACITY` number, 0..256 (check 12).
std::string RenderArguments(const CommandEntry& command) {
  std::string out;
  for (const ArgumentEntry& arg : command.args) {
    // Reserved arguments are left out, so their ids appear as gaps in the list.
    if (IsUnusedArgument(arg)) continue;
    if (!out.empty()) out += "<br>";
    out += std::to_string(arg.id) + " `" + arg.name + "` " + KindName(arg.value_kind);
    if (arg.check_code != 0) {
      out += ", " + std::string(CheckCodeRange(arg.check_code)) + " (check " +
             std::to_string(arg.check_code) + ")";
    }
  }
  // A command whose arguments are all reserved, or which has none, shows none.
  return out.empty() ? "none" : out;
}

std::string RenderReference() {
  std::ostringstream out;
  out << "# Command reference\n\n"
         "Every command number with its name and its keyword arguments: argument id, keyword, how\n"
         "the argument is fetched and the range it must lie in. Rendered from the engine's "
         "command\n"
         "catalogue (`src/script/format/command_catalog*.cpp`) by the `catalog_tests` program; run\n"
         "it with `CORVANE_UPDATE_DOCS=1` after changing the catalogue.\n\n"
         "Kinds: *number* (a 64-bit integer), *text*, *deferred* (the command evaluates the\n"
         "expression itself, for example as a real number), *not evaluated* (jump targets that "
         "the\n"
         "assembler fills in). Ids missing from a list are reserved (keyword `UNUSED<id>`).\n"
         "Keywords match in either case. Command numbers without a name are unbound.\n\n"
         "| # | command | arguments |\n|---|---|---|\n";
  for (const CommandEntry& command : CommandCatalog()) {
    // An empty name marks an unbound slot, which gets a dash and no argument list.
    if (command.name[0] == '\0') {
      out << "| " << command.number << " | — | unbound |\n";
      continue;
    }
    out << "| " << command.number << " | `" << command.name << "` | " << RenderArguments(command)
        << " |\n";
  }
  out << "\n## Named keys\n\n"
         "Named key k is read through system variables 147 + k (counter), 281 + k (press count)\n"
         "and 415 + k (its key-table index). Named keys not listed address no key and read 0.\n\n"
         "| k | name | key-table index |\n|---|---|---|\n";
  const auto& keys = NamedKeyTableCatalog();
  for (size_t k = 0; k < keys.size(); ++k) {
    // Named keys without a name are skipped; the index is printed through int because a uint8_t
    // would stream as a character.
    if (NamedKeyNames()[k][0] == '\0') continue;
    out << "| " << k << " | `" << NamedKeyNames()[k] << "` | " << int(keys[k]) << " |\n";
  }
  return out.str();
}

TEST(CommandReference, DocsMatchTheCatalogue) {
  // The file is found under CORVANE_SOURCE_DIR.
  const std::string path = std::string(CORVANE_SOURCE_DIR) + "/docs/commands.md";
  const std::string expected = RenderReference();
  const char* update = std::getenv("CORVANE_UPDATE_DOCS");
  if (update && std::string(update) == "1") {
    // The temporary stream is closed at the end of this statement, so the read below sees the text
    // just written; binary mode on both sides keeps the bytes exact without newline translation.
    std::ofstream(path, std::ios::binary) << expected;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream actual;
  actual << in.rdbuf();
  // A missing file reads as empty and fails like a stale one.
  EXPECT_EQ(actual.str(), expected)
      << "docs/commands.md is out of date: run catalog_tests with CORVANE_UPDATE_DOCS=1";
}

}  // namespace
}  // namespace corvane::script
