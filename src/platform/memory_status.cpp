#include "platform/memory_status.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace corvane::platform {
namespace {

// MemTotal and MemAvailable of /proc/meminfo, in bytes. MemAvailable counts the page cache that
// can be reclaimed, which is what "available" means to a program; sysinfo's free memory does not.
bool ReadProcMeminfo(uint64_t* total, uint64_t* available) {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return false;
  char line[256];
  bool have_total = false, have_available = false;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1) {
      *total = kib * 1024;
      have_total = true;
    } else if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      *available = kib * 1024;
      have_available = true;
    }
  }
  std::fclose(file);
  return have_total && have_available;
}

bool ReadSysinfo(uint64_t* total, uint64_t* available) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  *total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  *available = static_cast<uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
  return true;
}

}  // namespace

bool ReadMemoryStatus(MemoryStatus* out) {
  *out = MemoryStatus{};
  uint64_t total = 0, available = 0;
  if (!ReadProcMeminfo(&total, &available) && !ReadSysinfo(&total, &available)) return false;
  if (total == 0) return false;
  if (available > total) available = total;
  out->total_bytes = total;
  out->available_bytes = available;
  out->load_percent = static_cast<uint32_t>((total - available) * 100 / total);
  return true;
}

}  // namespace corvane::platform
