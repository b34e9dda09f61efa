// The LET operators on one integer element, shared by LET's handler and the fast executor.
#pragma once
#include <cstdint>

namespace corvane::vm::let {

enum LetOperator : int32_t {
  kAssign = 0,
  kAdd = 1,
  kSubtract = 2,
  kMultiply = 3,
  kDivide = 4,
  kRemainder = 5,
  kAnd = 6,
  kOr = 7,
  kXor = 8,
};

// 64-bit integer operator with wrap-around; false when it leaves the element unchanged.
[[gnu::always_inline]] inline bool IntegerOperation(int32_t op, int64_t current, int64_t value,
                                                    int64_t* result) {
  const uint64_t a = static_cast<uint64_t>(current);
  const uint64_t b = static_cast<uint64_t>(value);
  switch (op) {
    case kAssign:
      *result = value;
      return true;
    case kAdd:
      *result = static_cast<int64_t>(a + b);
      return true;
    case kSubtract:
      *result = static_cast<int64_t>(a - b);
      return true;
    case kMultiply:
      *result = static_cast<int64_t>(a * b);
      return true;
    case kDivide:
      if (value == 0) return false;
      *result = value == -1 ? static_cast<int64_t>(0 - a) : current / value;
      return true;
    case kRemainder:
      if (value == 0) return false;
      *result = value == -1 ? 0 : current % value;
      return true;
    case kAnd:
      *result = current & value;
      return true;
    case kOr:
      *result = current | value;
      return true;
    case kXor:
      *result = current ^ value;
      return true;
    default:
      return false;
  }
}

}  // namespace corvane::vm::let
