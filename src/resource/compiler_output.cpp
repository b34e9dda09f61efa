/*
 * Holds the compiler's files in one function-local static vector. SetCompilerOutput replaces the
 * vector wholesale, and lookups scan it linearly.
 */
#include "resource/compiler_output.h"

#include "resource/game_names.h"

namespace corvane::resource {
namespace {

std::vector<CompilerOutputFile>& Files() {
  static std::vector<CompilerOutputFile> files;
  return files;
}

}  // namespace

void SetCompilerOutput(std::vector<CompilerOutputFile> files) {
  Files() = std::move(files);
}

const std::vector<CompilerOutputFile>& CompilerOutput() {
  return Files();
}

// With duplicate names, the lowest index wins. Indices are only valid until the next
// SetCompilerOutput.
int FindCompilerOutput(std::string_view name) {
  const auto& files = Files();
  for (size_t i = 0; i < files.size(); ++i) {
    if (EqualsNoCase(files[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace corvane::resource
