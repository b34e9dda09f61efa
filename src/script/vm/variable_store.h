// Direct access to the variable table for the evaluator and the variable commands, whose inner
// loops read records without a function call. Everyone else uses variables.h.
#pragma once
#include <cstdint>
#include <vector>

#include "script/vm/variables.h"

namespace corvane::vm::store {

extern std::vector<VariableRecord> g_variables;

// The record of n, or nullptr outside the table.
inline VariableRecord* VariableAt(int32_t number) {
  return (number >= 0 && static_cast<size_t>(number) < g_variables.size()) ? &g_variables[number]
                                                                           : nullptr;
}

inline bool InRange(const VariableRecord& record, int64_t element) {
  return element >= 0 && element < record.element_count;
}

}  // namespace corvane::vm::store
