// Files the script compiler hands over in development mode, found by name before packs and loose
// files. Empty in pack mode; the compiler link fills it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource {

struct CompilerOutputFile {
  std::string name;
  std::vector<uint8_t> data;
};

void SetCompilerOutput(std::vector<CompilerOutputFile> files);
const std::vector<CompilerOutputFile>& CompilerOutput();
// Index of the first file with the name (ASCII case ignored), or -1.
int FindCompilerOutput(std::string_view name);

}  // namespace corvane::resource
