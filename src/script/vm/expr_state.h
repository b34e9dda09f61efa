// The evaluator's single-instance state and the helpers its opcode handlers share. Internal to
// the evaluator: nothing outside evaluator*.cpp and expr_*.cpp includes it.
#pragma once
#include <cstdint>
#include <memory>

#include "script/vm/evaluator.h"
#include "script/vm/expr_arith.h"
#include "script/vm/expr_limits.h"

namespace corvane::vm::expr {

// An opcode handler gets the operand bytes of its token (exactly `length` of them are
// readable) and returns false to stop the evaluation.
using ExprOpHandler = bool (*)(const uint8_t* operand, uint32_t length);

struct IndexListLevel {
  int32_t stack_position;  // where the placeholder sits
  int32_t number;
  uint8_t kind;
};

struct EvalState {
  // The value stack in parallel arrays; slot 0 marks a number.
  int64_t ints[kStackCapacity];
  double reals[kStackCapacity];
  uint16_t slots[kStackCapacity];
  int32_t top = 0;  // number of elements on the stack

  // String buffers 1..kStringSlots, allocated on first use and kept; lengths per slot.
  std::unique_ptr<char[]> buffers[kStringSlots + 1];
  uint32_t lengths[kStringSlots + 1] = {};
  int32_t next_slot = 1;

  bool mode_int_arith = true;  // odd evaluation mode
  int32_t depth = 0;           // open index lists
  IndexListLevel levels[kMaxIndexNesting];

  int64_t last_indices[kMaxIndices] = {};
  int32_t last_index_count = 0;
  LastVariable last;

  bool reference_only = false;
  bool load_time = false;  // the load-time table is in use
  bool variable_seen = false;
  bool failed = false;
  const ExprOpHandler* table = nullptr;
};

extern EvalState g_eval;

// Integer arithmetic applies outside index lists in odd modes and inside every index list.
inline bool IntArith() {
  return g_eval.mode_int_arith || g_eval.depth > 0;
}

// Pushes a number in the current arithmetic; the other numeric part is cleared so that no value
// of an earlier evaluation shows through.
inline bool PushInteger(int64_t value) {
  EvalState& s = g_eval;
  if (s.top >= kStackCapacity) return LimitError(kErrorStackOverflow);
  if (IntArith()) {
    s.ints[s.top] = value;
    s.reals[s.top] = 0;
  } else {
    s.ints[s.top] = 0;
    s.reals[s.top] = static_cast<double>(value);
  }
  s.slots[s.top] = 0;
  ++s.top;
  return true;
}
bool PushReal(double value);  // truncated toward zero in integer arithmetic

// Takes the next string slot for a new top element and returns its buffer (nullptr after an
// error was reported). The caller writes the text and sets lengths[slot].
char* PushStringSlot(uint16_t* slot_out);
// Pushes a copy of text (error 900033 when it is 4096 bytes or longer).
bool PushText(const char* text, uint32_t length);

// Needs `count` operands on the stack; reports a malformed expression otherwise.
inline bool NeedOperands(int32_t count) {
  return g_eval.top >= count || LimitError(kErrorMalformedExpression);
}

// Reports a script error and marks the evaluation failed; always returns false.
bool Fail(int32_t error_id);

// Handler registration by the opcode files.
void InstallArithmeticOps(ExprOpHandler* table);
void InstallTextOps(ExprOpHandler* table);
void InstallVariableOps(ExprOpHandler* table);
void InstallLoadTimeVariableOps(ExprOpHandler* table);

}  // namespace corvane::vm::expr
