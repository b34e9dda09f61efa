// What start-up learns about the machine and the command line, for the system variables and the
// subsystems that size themselves by it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::runtime {

struct SystemFacts {
  // The program as started and its arguments (code page 932), at most 9 in all.
  std::vector<std::string> command_line;
  // 255 stands for a system the version table does not know, which is every system we run on.
  int32_t os_version_code = 255;
  int32_t processor_count = 1;
  int32_t desktop_width = 0;
  int32_t desktop_height = 0;
  int32_t desktop_bits_per_pixel = 32;
  int32_t refresh_rate = -1;  // -1 when below 60 Hz or unknown
  bool data_folder_read_only = false;
};

const SystemFacts& Facts();
SystemFacts& MutableFacts();

// At most this many entries of the command line are kept (the program and 8 arguments).
constexpr size_t kKeptCommandLineEntries = 9;

}  // namespace corvane::runtime
