// Shared by the fuzz targets of the small compiled files.
#pragma once
#include <cstdint>

#include "script/format/script_file_formats.h"

namespace corvane::script::fuzz {

// A parser may fail with a known id only; a malformed file must say what is wrong.
inline void CheckOutcome(const FileCheck& check) {
  if (check.error_id == kMalformedFileError && check.detail.empty()) __builtin_trap();
}

}  // namespace corvane::script::fuzz
