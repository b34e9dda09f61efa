// The VM's variable commands: the declaration commands and the assignment. Each takes its
// operands by record position (record 1 the target, record 2 the value), fetched as deferred
// expressions, and returns 0, or -1 after an error.
#pragma once
#include <cstdint>

#include "script/format/command_ids.h"

namespace corvane::vm {

constexpr int kCommandDimReal = script::Number(script::CommandId::DIMREAL);
constexpr int kCommandDimInt = script::Number(script::CommandId::DIMINT);
constexpr int kCommandLet = script::Number(script::CommandId::LET);
constexpr int kCommandDimStr = script::Number(script::CommandId::DIMSTR);

int8_t CmdDimInt();
int8_t CmdDimReal();
int8_t CmdDimStr();
int8_t CmdLet();

// The LET operators on one element (codes 0..8: "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
// "^="). Out-of-range elements and unknown codes do nothing.
void ApplyIntegerOperator(int32_t number, int64_t element, int32_t op, int64_t value);
void ApplyRealOperator(int32_t number, int64_t element, int32_t op, double value);

}  // namespace corvane::vm
