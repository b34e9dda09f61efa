// The variable dump: at exit the runtime can write the user variables and the first reported
// error as JSON, for tests and bug reports:
//   {"variables": {"1000": 5, "1001": [1, 2], "1002": "text"}, "error": {"id": 108010,
//    "text": "..."} or null}
// Texts are converted to UTF-8; arrays are flat, in linear element order.
#pragma once
#include <string>

namespace corvane::vm {

// The dump as a JSON text.
std::string VariableDumpJson();

// Writes the dump to a host path (UTF-8), replacing the file atomically. False when it cannot be
// written.
bool WriteVariableDump(const std::string& utf8_path);

}  // namespace corvane::vm
