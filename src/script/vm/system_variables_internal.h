// The VM's own system variables: each area (clocks, calls, paths, facts, messages) binds the
// numbers it serves into the slot table of system_variable_registry.h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/system_variable_registry.h"

namespace corvane::vm::sysvars {

// Each area binds its numbers and resets its state to the start-up values.
void BindClocks();
void BindCalls();
void BindPaths();
void BindFacts();
void BindMessages();

}  // namespace corvane::vm::sysvars
