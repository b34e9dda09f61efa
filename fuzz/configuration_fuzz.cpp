// The game configuration parser.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  GameConfig config;
  FileCheck check = ParseConfiguration(data, size, 1920, 1080, &config);
  fuzz::CheckOutcome(check);
  // An accepted configuration must carry a title of one to kMaxTitleLength characters; a rejected
  // one is not inspected further.
  if (check.ok() && (config.title.empty() || config.title.size() > kMaxTitleLength)) {
    __builtin_trap();
  }
  return 0;
}
