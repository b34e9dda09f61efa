// Direct access to the variable table for the evaluator and the variable commands, whose inner
// loops read records without a function call. Everyone else uses variables.h.
#pragma once
#include <cstdint>
#include <vector>

#include "script/vm/variables.h"

namespace corvane::vm::store {

extern std::vector<VariableRecord> g_variables;
// The table's start and size as plain values, kept equal to g_variables' by every function that
// resizes it: the evaluator's inner loops look records up without reading the vector.
extern VariableRecord* g_variable_data;
extern uint32_t g_variable_count;

// Counts the changes that can move, free, resize or retype any variable's storage: the table
// allocated or freed, a variable declared (again), an array resized. Caches of pointers into
// the storage (the fast executor's variable slots) compare it with the value they were filled
// at and fill themselves again when it moved. Writing elements in place does not count.
extern uint64_t g_storage_generation;
inline void StorageChanged() {
  ++g_storage_generation;
}

// The record of n, or nullptr outside the table.
inline VariableRecord* VariableAt(int32_t number) {
  return static_cast<uint32_t>(number) < g_variable_count ? g_variable_data + number : nullptr;
}

inline bool InRange(const VariableRecord& record, int64_t element) {
  return element >= 0 && element < record.element_count;
}

}  // namespace corvane::vm::store
