// The variable declaration file parser.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  std::vector<Declaration> decls;
  FileCheck check = ParseDeclarations(data, size, &decls);
  fuzz::CheckOutcome(check);
  // Every declaration read, even when the check fails, must have at most kMaxDeclaredDimensions
  // dimensions and a type of 1, 2 or 3.
  for (const Declaration& d : decls) {
    if (d.dim_count > kMaxDeclaredDimensions || d.type < 1 || d.type > 3) __builtin_trap();
  }
  return 0;
}
