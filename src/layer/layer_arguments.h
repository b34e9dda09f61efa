// Reading the layer commands' arguments: texts, numbers, and property values computed from a
// property's current value with the operator the script wrote ("=", "+=", "-=", "*=", "/=").
#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

namespace corvane::layer {

struct ValueRange {
  int64_t min;
  int64_t max;
};

constexpr ValueRange kAnyValue{std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max()};

bool IsGiven(int id);
int64_t IntegerArgument(int id);
std::string_view TextArgument(int id);

// The new value of a property from its current one: "=" gives the argument's value, the other
// operators compute from the current value ("/=" by 0 leaves it unchanged). Results of the
// arithmetic operators are clamped into op_range, a plain "=" into set_range (the argument check
// of the command's definition has already passed it).
int64_t AssignedValue(int id, int64_t current, ValueRange op_range, ValueRange set_range);

// True when the argument was written with "=" (or without an operator).
bool IsPlainAssignment(int id);

}  // namespace corvane::layer
