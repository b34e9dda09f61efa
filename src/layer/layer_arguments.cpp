/*
 * Reads command arguments through the VM's argument positions and computes property values from a
 * current value and the script's operator. Any operator outside 0..4 counts as a plain "=".
 */
#include "layer/layer_arguments.h"

#include <algorithm>

#include "script/vm/command_api.h"

namespace corvane::layer {
namespace {

constexpr int32_t kAssign = 0;
constexpr int32_t kDivide = 4;
constexpr int32_t kLastPropertyOperator = kDivide;  // the bitwise operators belong to LET

int32_t OperatorOf(int id) {
  const int32_t op = vm::Operator(vm::Given(id));
  return op >= 0 && op <= kLastPropertyOperator ? op : kAssign;
}

}  // namespace

bool IsGiven(int id) {
  return vm::Given(id) != 0;
}

int64_t IntegerArgument(int id) {
  return vm::Integer(vm::Given(id));
}

std::string_view TextArgument(int id) {
  const int position = vm::Given(id);
  return {vm::Text(position), vm::TextLength(position)};
}

bool IsPlainAssignment(int id) {
  return OperatorOf(id) == kAssign;
}

int64_t AssignedValue(int id, int64_t current, ValueRange op_range, ValueRange set_range) {
  const int32_t op = OperatorOf(id);
  const int64_t given = IntegerArgument(id);
  // Division by zero never reaches ApplyIntegerOp; the property keeps its value.
  if (op == kDivide && given == 0) return current;
  const int64_t value = vm::ApplyIntegerOp(op, current, given);
  // With op_range 0..256, current 200 and "+= 100", 300 is clamped to 256; a plain "=" uses
  // set_range instead.
  const ValueRange& range = op == kAssign ? set_range : op_range;
  return std::clamp(value, range.min, range.max);
}

}  // namespace corvane::layer
