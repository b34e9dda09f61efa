// The system variables (numbers below 1000) the assembler declares in the declaration file, so
// that the runtime knows their types and dimensions, and the names scripts read them by.
#pragma once
#include <vector>

#include "asm/symbols.h"

namespace corvane::assembler {

// Every declared system variable, by increasing number. Variables without a name of their own
// (the per-key tables) have an empty name and are written "@N".
const std::vector<VariableInfo>& SystemVariables();

}  // namespace corvane::assembler
