/*
 * Keeps one process-wide byte budget and a running charge against it, both atomic. A budget of 0
 * means none was chosen, and the default is picked on first use. TryChargeMemory takes bytes only
 * when they fit, ChargeMemory always takes them, and ReleaseMemory never lets the charge drop
 * below zero.
 */
#include "runtime/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "platform/memory_status.h"

namespace corvane::runtime {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kMinimumDefault = 256 * kMiB;
constexpr uint64_t kUnknownMachineDefault = 1024 * kMiB;
constexpr size_t kEmergencyReserve = 8 * kMiB;

std::atomic<uint64_t> g_budget{0};  // 0: not chosen yet, the default applies
std::atomic<uint64_t> g_charged{0};
std::unique_ptr<char[]> g_reserve;

}  // namespace

uint64_t DefaultMemoryBudget() {
  platform::MemoryStatus status;
  if (!platform::ReadMemoryStatus(&status) || status.total_bytes == 0) {
    return kUnknownMachineDefault;
  }
  // Example: 16 GiB of physical memory gives 4 GiB; 512 MiB gives 128 MiB, which is raised to the
  // 256 MiB floor.
  return std::max(status.total_bytes / 4, kMinimumDefault);
}

void SetMemoryBudget(uint64_t bytes) {
  g_budget = bytes != 0 ? bytes : DefaultMemoryBudget();
}

uint64_t MemoryBudget() {
  if (g_budget == 0) g_budget = DefaultMemoryBudget();
  return g_budget;
}

uint64_t MemoryCharged() {
  return g_charged;
}

bool TryChargeMemory(uint64_t bytes) {
  const uint64_t budget = MemoryBudget();
  uint64_t charged = g_charged.load();
  do {
    // Written as charged > budget - bytes so that no sum can wrap. A failed exchange reloads
    // charged, and the test runs again against the new value.
    if (bytes > budget || charged > budget - bytes) return false;
  } while (!g_charged.compare_exchange_weak(charged, charged + bytes));
  return true;
}

void ChargeMemory(uint64_t bytes) {
  g_charged += bytes;
}

void ReleaseMemory(uint64_t bytes) {
  uint64_t charged = g_charged.load();
  // Takes at most what is charged, so releasing more than is charged leaves zero.
  while (!g_charged.compare_exchange_weak(charged, charged - std::min(charged, bytes))) {
  }
}

void ArmEmergencyReserve() {
  if (g_reserve) return;
  g_reserve.reset(new (std::nothrow) char[kEmergencyReserve]);
  // Touched, so that the pages are really the process's and freeing them gives memory back.
  if (g_reserve) std::memset(g_reserve.get(), 0, kEmergencyReserve);
}

void OnAllocationFailure() {
  g_reserve.reset();
}

void ResetMemoryBudget() {
  g_budget = 0;
  g_charged = 0;
}

}  // namespace corvane::runtime
