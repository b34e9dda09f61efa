// Reporting a compiled file whose contents do not hold together (a truncated file, a count or an
// offset that runs past the data). The loaders check every size and offset instead of trusting
// the compiler, and report the first fault with the file name and what is wrong.
#pragma once
#include <string_view>

#include "runtime/error_report.h"

namespace corvane::script {

// A system error with a built-in text: the file name, then the detail.
constexpr runtime::ErrorId kMalformedFileError = 104070;

void ReportMalformedFile(std::string_view file_name, std::string_view detail);

}  // namespace corvane::script
