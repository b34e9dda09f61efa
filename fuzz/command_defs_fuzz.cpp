// The command definition file parser.
#include <cstdint>
#include <vector>

#include "script/format/command_defs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  CommandDefinitionSet set;
  std::string error;
  // A parse failure ends the input quietly; only a successful parse has its names and counts
  // checked.
  if (!ParseCommandDefinitions(std::vector<uint8_t>(data, data + size), &set, &error)) return 0;
  // Every name lies inside the image.
  const uint8_t* begin = set.image.data();
  const uint8_t* end = begin + set.image.size();
  auto inside = [&](std::string_view text) {
    auto* p = reinterpret_cast<const uint8_t*>(text.data());
    // Empty names pass whatever their pointer; any other name must start at or after the image's
    // first byte and end before its last byte.
    return text.empty() || (p >= begin && p + text.size() < end);
  };
  for (const CommandDefinition& c : set.commands) {
    if (!inside(c.name)) __builtin_trap();
    for (std::string_view name : c.arg_names) {
      if (!inside(name)) __builtin_trap();
    }
  }
  // Beyond the name checks, a parse must give at most 121 commands and exactly 37 errno texts.
  if (set.commands.size() > 121 || set.errno_texts.size() != 37) __builtin_trap();
  return 0;
}
