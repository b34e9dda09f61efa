// The command definitions of the engine's own catalogue, as a command definition file holds
// them: tests that run handlers without loading a game install these.
#pragma once
#include <utility>

#include "script/format/command_catalog.h"
#include "script/format/command_defs.h"

namespace corvane::testing {

inline script::CommandDefinitionSet CatalogDefinitions() {
  script::CommandDefinitionSet set;
  for (const script::CommandEntry& item : script::CommandCatalog()) {
    script::CommandDefinition def;
    def.name = item.name ? item.name : "";
    for (const script::ArgumentEntry& a : item.args) {
      def.arg_names.push_back(a.name);
      def.value_kinds.push_back(a.value_kind);
      def.check_codes.push_back(a.check_code);
    }
    set.commands.push_back(std::move(def));
  }
  return set;
}

}  // namespace corvane::testing
