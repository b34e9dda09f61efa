// The script list parser.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  ScriptList list;
  FileCheck check = ParseScriptList(data, size, &list);
  fuzz::CheckOutcome(check);
  // A successful parse holds exactly count values and one more name than values: count 3 means 4
  // names.
  if (check.ok() &&
      (list.names.size() != size_t(list.count) + 1 || list.values.size() != size_t(list.count))) {
    __builtin_trap();
  }
  return 0;
}
