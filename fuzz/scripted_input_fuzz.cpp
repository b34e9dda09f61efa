// The scripted input file of headless runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scripted_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::engine;
  std::vector<ScriptedEvent> events;
  std::string error;
  const bool ok = ParseScriptedInput(std::string_view(reinterpret_cast<const char*>(data), size),
                                     &events, &error);
  // A refusal names its line; an accepted file gives events in frame order.
  if (!ok && error.rfind("line ", 0) != 0) __builtin_trap();
  for (size_t i = 1; ok && i < events.size(); ++i) {
    if (events[i - 1].frame > events[i].frame) __builtin_trap();
  }
  return 0;
}
