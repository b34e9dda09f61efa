// The memory cache: four groups (0..3 here, 1..4 in scripts) of at most 512 files each, kept
// from least to most recently added or refreshed. Files enter and leave through the FILE
// command; the finder only reads them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource {

constexpr int kCacheGroups = 4;
constexpr int kCacheGroupCapacity = 512;

struct CacheEntry {
  std::string name;  // as it was cached (at most 260 bytes)
  std::vector<uint8_t> data;
  uint8_t type = 0;  // FileType code
};

// The first entry with the name (ASCII case ignored), searching groups 0..3 and, in each, the
// oldest entry first. False when no group has it.
bool FindInMemoryCache(std::string_view name, int* group, int* slot);
// nullptr outside the groups or slots.
const CacheEntry* MemoryCacheEntry(int group, int slot);
int MemoryCacheCount(int group);
uint64_t MemoryCacheBytes(int group);

// Adds an entry as the newest of the group, freeing the oldest when the group is full.
void AddToMemoryCache(int group, CacheEntry entry);
// Moves an entry to the newest position.
void RefreshMemoryCacheEntry(int group, int slot);
void ClearMemoryCache();

}  // namespace corvane::resource
