// How much physical memory the machine has and how much of it is free.
#pragma once
#include <cstdint>

namespace corvane::platform {

struct MemoryStatus {
  uint64_t total_bytes = 0;
  uint64_t available_bytes = 0;  // what new allocations can get without swapping
  uint32_t load_percent = 0;     // 0..100: the share of memory in use
};

// False (and all fields 0) when the system does not say.
bool ReadMemoryStatus(MemoryStatus* out);

}  // namespace corvane::platform
