// The arithmetic text of MATH CALC, read from any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/arithmetic_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using corvane::vm::EvaluateArithmeticText;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int64_t value = EvaluateArithmeticText(text);
  // A line feed ends the input: what follows it never counts.
  const size_t line_end = text.find('\n');
  if (line_end != std::string_view::npos &&
      EvaluateArithmeticText(text.substr(0, line_end)) != value) {
    __builtin_trap();
  }
  // Blanks before the first token are skipped.
  if (EvaluateArithmeticText(" \t" + std::string(text)) != value) __builtin_trap();
  return 0;
}
