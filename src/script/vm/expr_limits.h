// Error ids of the evaluator, including those of its hard limits. Every limit is checked before
// a buffer or an array could be overrun; exceeding one is a script error with the position.
#pragma once
#include <cstdint>

namespace corvane::vm::expr {

constexpr int32_t kErrorUndefinedVariable = 108010;
constexpr int32_t kErrorIndexOutOfRange = 107010;
constexpr int32_t kErrorIndexCount = 107020;
constexpr int32_t kErrorStringAsNumber = 160010;
constexpr int32_t kErrorNotANumber = 108210;
constexpr int32_t kErrorUnknownOpcode = 900030;

// The evaluator's own limits (built-in texts in the error reporter).
constexpr int32_t kErrorStackOverflow = 900031;        // more than 1024 stack elements
constexpr int32_t kErrorTooManyStrings = 900032;       // more than 1023 strings in one evaluation
constexpr int32_t kErrorTextTooLong = 900033;          // a text of 4096 bytes or more
constexpr int32_t kErrorNestingTooDeep = 900034;       // more than 128 nested index lists
constexpr int32_t kErrorTooManyIndices = 900035;       // more than 8 indices in one list
constexpr int32_t kErrorMalformedExpression = 900036;  // truncated token, missing operands

// Reports a limit error and marks the evaluation failed; returns false.
bool LimitError(int32_t error_id);

}  // namespace corvane::vm::expr
