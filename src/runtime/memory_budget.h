// The memory budget of what scripts make the engine hold: variables, tasks and their call,
// block and loop frames. A script that would go past it gets error 100010 and the run ends
// cleanly, with its variable dump written, instead of the process running out of memory.
//
// The budget is a setting (memory_budget_mb in corvane.ini); by default it is a quarter of the
// machine's physical memory.
#pragma once
#include <cstdint>

namespace corvane::runtime {

// A quarter of physical memory, at least 256 MB; 1 GB when the system does not say.
uint64_t DefaultMemoryBudget();

// Sets the budget in bytes; 0 chooses the default. What is already charged stays charged.
void SetMemoryBudget(uint64_t bytes);
uint64_t MemoryBudget();
uint64_t MemoryCharged();

// Takes bytes from the budget. False, with nothing taken, when they do not fit.
bool TryChargeMemory(uint64_t bytes);
// Takes bytes that must be had whatever the budget says (small, bounded allocations); a later
// TryChargeMemory sees them.
void ChargeMemory(uint64_t bytes);
void ReleaseMemory(uint64_t bytes);

// A few MiB set aside at the start of a run and given back at the first failed allocation, so
// that reporting the failure, ending the frame and writing the variable dump still find memory
// when the process has used up what it may have. Arming again after a release takes a new
// reserve.
void ArmEmergencyReserve();
// Call when an allocation has failed: frees the reserve (once).
void OnAllocationFailure();

// Forgets every charge and restores the default budget (tests, restarts).
void ResetMemoryBudget();

}  // namespace corvane::runtime
