// The error-text file parser.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  ErrorTextList texts;
  // Only the parse outcome goes through CheckOutcome; the list's contents are never inspected.
  fuzz::CheckOutcome(ParseErrorTexts(data, size, &texts));
  return 0;
}
