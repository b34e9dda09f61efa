// The per-game settings file parser.
#include <cstdint>
#include <string_view>

#include "script/format/build_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  BuildWords words;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Success must fill both the title and brand words; failure must leave a non-empty error
  // message, and either breach traps.
  if (ParseGameSettings(text, &words, &error)) {
    if (words.title_word.empty() || words.brand_word.empty()) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
