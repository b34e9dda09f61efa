// The version and variable-count file parser.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  VersionInfo info;
  FileCheck check = ParseVersion(data, size, &info);
  fuzz::CheckOutcome(check);
  // An accepted file must report a highest variable from -1 up to kMaxHighestVariable; a refused
  // one is judged only by CheckOutcome.
  if (check.ok() && (info.highest_variable < -1 || info.highest_variable > kMaxHighestVariable)) {
    __builtin_trap();
  }
  return 0;
}
