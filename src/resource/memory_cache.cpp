/*
 * Keeps the cache as a fixed array of kCacheGroups groups. Each group is a deque, oldest first,
 * with a running total of its entries' data bytes. Lookups return a group and a position in that
 * deque. Adding to a full group or refreshing an entry shifts positions, so a slot only holds
 * until the next change to its group.
 */
#include "resource/memory_cache.h"

#include <deque>

#include "resource/game_names.h"

namespace corvane::resource {
namespace {

struct Group {
  std::deque<CacheEntry> entries;  // oldest first
  uint64_t bytes = 0;
};

Group* Groups() {
  static Group groups[kCacheGroups];
  return groups;
}

bool ValidGroup(int group) {
  return group >= 0 && group < kCacheGroups;
}

}  // namespace

bool FindInMemoryCache(std::string_view name, int* group, int* slot) {
  for (int g = 0; g < kCacheGroups; ++g) {
    const auto& entries = Groups()[g].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      // Group 0 is searched first, so if the same name is in groups 0 and 2, the group 0 entry is
      // returned.
      if (EqualsNoCase(entries[i].name, name)) {
        *group = g;
        *slot = static_cast<int>(i);
        return true;
      }
    }
  }
  return false;
}

const CacheEntry* MemoryCacheEntry(int group, int slot) {
  if (!ValidGroup(group) || slot < 0) return nullptr;
  const auto& entries = Groups()[group].entries;
  return static_cast<size_t>(slot) < entries.size() ? &entries[slot] : nullptr;
}

int MemoryCacheCount(int group) {
  return ValidGroup(group) ? static_cast<int>(Groups()[group].entries.size()) : 0;
}

uint64_t MemoryCacheBytes(int group) {
  return ValidGroup(group) ? Groups()[group].bytes : 0;
}

void AddToMemoryCache(int group, CacheEntry entry) {
  if (!ValidGroup(group)) return;
  Group& g = Groups()[group];
  if (g.entries.size() >= static_cast<size_t>(kCacheGroupCapacity)) {
    // The evicted entry's size is subtracted before the new one is added, so bytes always equals
    // the sum of the entries' data sizes.
    g.bytes -= g.entries.front().data.size();
    g.entries.pop_front();
  }
  g.bytes += entry.data.size();
  g.entries.push_back(std::move(entry));
}

void RefreshMemoryCacheEntry(int group, int slot) {
  if (!MemoryCacheEntry(group, slot)) return;
  auto& entries = Groups()[group].entries;
  CacheEntry entry = std::move(entries[slot]);
  // For example, refreshing slot 2 of 5 moves that entry to slot 4, and the entries at 3 and 4
  // move down to 2 and 3.
  entries.erase(entries.begin() + slot);
  entries.push_back(std::move(entry));
}

void ClearMemoryCache() {
  for (int g = 0; g < kCacheGroups; ++g) Groups()[g] = Group{};
}

}  // namespace corvane::resource
