// Default texts of every error id the engine reports. Games ship their own wording in their
// error-text file; the assembler writes these when a project gives none, and the error reporter
// builds in the few it needs before or without that file.
#pragma once
#include <cstdint>
#include <vector>

namespace corvane::runtime {

struct ErrorTextEntry {
  int32_t id;
  const char* text;  // UTF-8, printf-style with the arguments the error passes
};
const std::vector<ErrorTextEntry>& ErrorTextCatalog();

}  // namespace corvane::runtime
