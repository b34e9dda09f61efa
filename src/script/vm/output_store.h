// Storing command results into the variables that output arguments name. One family for every
// command: an argument the script left out and an element outside the variable are skipped
// silently (the script asked for nothing it can see); a value of the wrong kind for the variable
// reports 101140 through the store. Each returns false only after such a report.
#pragma once
#include <cstdint>
#include <string_view>

#include "script/vm/argument_access.h"

namespace corvane::vm {

// The declared type of the variable an output names, for results whose form depends on it.
enum class OutputKind : uint8_t { kNone, kInteger, kReal, kText };
OutputKind KindOf(const OutputVariableRef& out);
// The first dimension of a variable: its element count for one dimension, 1 for a scalar, 0 for
// an undeclared variable.
int64_t FirstDimension(int32_t variable);
// Every element of a variable (the product of its dimensions); 0 for an undeclared variable.
int64_t ElementCount(int32_t variable);

bool StoreInteger(const OutputVariableRef& out, int64_t value);
bool StoreReal(const OutputVariableRef& out, double value);
bool StoreText(const OutputVariableRef& out, std::string_view text);
// 0, 0.0 or the empty text by the variable's type.
bool StoreZero(const OutputVariableRef& out);

// The same through an argument position (0, an absent argument, stores nothing).
bool StoreIntegerAt(int position, int64_t value);
bool StoreRealAt(int position, double value);
bool StoreTextAt(int position, std::string_view text);
bool StoreZeroAt(int position);

}  // namespace corvane::vm
