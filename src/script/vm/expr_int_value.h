// The value of an integer program alone (no evaluator state), inline for the handlers' quick
// paths and the fast executor: the same value, and false in the same cases, as the tracing
// runner in expr_run.cpp.
//
// Each step is dispatched once on its source and action together: the usual pairs (push a
// literal, a variable, a system variable or an element; an operator applied to a literal, a
// variable, a system variable or the stack) have a case of their own, everything else takes
// the general step. The stack keeps its top in a register; below[d] holds what was the top
// when the stack grew from depth d, so that pushing and popping need no test for an empty
// stack (below[0] holds the empty stack's 0).
#pragma once
#include <cstdint>

#include "script/vm/call_values.h"
#include "script/vm/expr_quick.h"

namespace corvane::vm::expr {

constexpr int kMaxIntStackDepth = 32;  // the compiler refuses deeper programs

// The element of a general kElement step, with the indices on the stack.
bool RunIntElementStep(const IntStep& step, int64_t* indices, int64_t* value);

namespace int_value_detail {

constexpr uint32_t Key(IntSource source, IntAction action) {
  return uint32_t(source) << 5 | uint32_t(action);
}

}  // namespace int_value_detail

// Element 0 of an integer variable, the usual operand; false for anything else (the general
// step then decides, having changed nothing).
[[gnu::always_inline]] inline bool PlainIntegerVariable(int32_t number, int64_t* value) {
  const VariableRecord* record = store::VariableAt(number);
  if (record == nullptr || record->type != VarType::kInteger) return false;
  *value = record->ints[0];
  return true;
}

// A system variable's element at a literal index (param_int[1], result_int[2]); false when the
// token loop must report why there is none.
[[gnu::always_inline]] inline bool SystemElementOperand(const IntStep& step, int64_t* value) {
  const VariableRecord* record = store::VariableAt(step.number);
  const int64_t element = OneIndexElementOf(record, &step.value);
  if (element < 0) return false;
  if (record->type == VarType::kInteger && InlineCallInteger(step.number)) {
    *value = RunningCallInteger(step.number, element);
    return true;
  }
  return SystemInteger(step.number, element, value);
}

[[gnu::always_inline]] inline bool IntStepsValue(const IntStep* step, int count, int64_t* result) {
  using int_value_detail::Key;
  int64_t below[kMaxIntStackDepth + 1];
  int64_t top = 0;
  int depth = 0;
  const IntStep* const end = step + count;
  for (; step != end; ++step) {
    int64_t operand = 0;
    switch (Key(step->source, step->action)) {
      case Key(IntSource::kImmediate, IntAction::kPush):
        below[depth++] = top;
        top = step->value;
        continue;
      case Key(IntSource::kVariable, IntAction::kPush):
        if (!PlainIntegerVariable(step->number, &operand)) goto general;
        below[depth++] = top;
        top = operand;
        continue;
      case Key(IntSource::kSystem, IntAction::kPush):
        if (!SystemInteger(step->number, 0, &operand)) return false;
        below[depth++] = top;
        top = operand;
        continue;
      case Key(IntSource::kSystemElementByImm, IntAction::kPush):
        if (!SystemElementOperand(*step, &operand)) return false;
        below[depth++] = top;
        top = operand;
        continue;
      case Key(IntSource::kElementByVar, IntAction::kPush):
      case Key(IntSource::kElementByImm, IntAction::kPush): {
        VariableRecord* record = nullptr;
        int64_t element = 0, index = 0;
        if (!OneIndexElement(*step, &record, &element, &index)) return false;
        if (record->type != VarType::kInteger) goto general;
        below[depth++] = top;
        top = record->ints[size_t(element)];
        continue;
      }
#define CORVANE_INT_OPERATOR_CASES(ACTION, FN)                       \
  case Key(IntSource::kImmediate, IntAction::ACTION):                \
    top = FN(top, step->value);                                      \
    continue;                                                        \
  case Key(IntSource::kVariable, IntAction::ACTION):                 \
    if (!PlainIntegerVariable(step->number, &operand)) goto general; \
    top = FN(top, operand);                                          \
    continue;                                                        \
  case Key(IntSource::kSystem, IntAction::ACTION):                   \
    if (!SystemInteger(step->number, 0, &operand)) return false;     \
    top = FN(top, operand);                                          \
    continue;                                                        \
  case Key(IntSource::kSystemElementByImm, IntAction::ACTION):       \
    if (!SystemElementOperand(*step, &operand)) return false;        \
    top = FN(top, operand);                                          \
    continue;                                                        \
  case Key(IntSource::kStack, IntAction::ACTION):                    \
    operand = top;                                                   \
    top = below[--depth];                                            \
    top = FN(top, operand);                                          \
    continue;
        CORVANE_INT_OPERATOR_CASES(kAdd, IntAdd)
        CORVANE_INT_OPERATOR_CASES(kSub, IntSub)
        CORVANE_INT_OPERATOR_CASES(kMul, IntMul)
        CORVANE_INT_OPERATOR_CASES(kDiv, IntDiv)
        CORVANE_INT_OPERATOR_CASES(kRem, IntRem)
        CORVANE_INT_OPERATOR_CASES(kAnd, IntAnd)
        CORVANE_INT_OPERATOR_CASES(kOr, IntOr)
        CORVANE_INT_OPERATOR_CASES(kXor, IntXor)
        CORVANE_INT_OPERATOR_CASES(kLogAnd, IntLogAnd)
        CORVANE_INT_OPERATOR_CASES(kLogOr, IntLogOr)
        CORVANE_INT_OPERATOR_CASES(kEqual, IntEqual)
        CORVANE_INT_OPERATOR_CASES(kNotEqual, IntNotEqual)
        CORVANE_INT_OPERATOR_CASES(kLess, IntLess)
        CORVANE_INT_OPERATOR_CASES(kGreater, IntGreater)
        CORVANE_INT_OPERATOR_CASES(kLessEq, IntLessEq)
        CORVANE_INT_OPERATOR_CASES(kGreaterEq, IntGreaterEq)
#undef CORVANE_INT_OPERATOR_CASES
      default:
        break;
    }
  general:
    // Every other pair, and the usual ones whose operand is not a plain integer.
    switch (step->source) {
      case IntSource::kNone:
      case IntSource::kSystemReference:
        break;
      case IntSource::kStack:
        operand = top;
        top = below[--depth];
        break;
      case IntSource::kImmediate:
        operand = step->value;
        break;
      case IntSource::kVariable: {
        const VariableRecord* record = store::VariableAt(step->number);
        if (record == nullptr || !ElementInteger(*record, 0, &operand)) return false;
        break;
      }
      case IntSource::kReference: {
        const VariableRecord* record = store::VariableAt(step->number);
        if (record == nullptr || record->type == VarType::kUndeclared) return false;
        operand = MakeReference(step->number, 0);
        break;
      }
      case IntSource::kSystem:
        if (!SystemInteger(step->number, 0, &operand)) return false;
        break;
      case IntSource::kSystemElementByImm:
        if (!SystemElementOperand(*step, &operand)) return false;
        break;
      case IntSource::kElementByVar:
      case IntSource::kElementByImm: {
        VariableRecord* record = nullptr;
        int64_t element = 0, index = 0;
        if (!OneIndexElement(*step, &record, &element, &index)) return false;
        if (!ElementInteger(*record, element, &operand)) return false;
        break;
      }
    }
    switch (step->action) {
      case IntAction::kPush:
        below[depth++] = top;
        top = operand;
        break;
      case IntAction::kNegate:
        top = Wrap(0 - uint64_t(top));
        break;
      case IntAction::kElement: {
        below[depth] = top;
        depth -= step->count;
        int64_t value = 0;
        if (!RunIntElementStep(*step, below + depth + 1, &value)) return false;
        top = value;
        ++depth;
        break;
      }
      default:
        top = ApplyIntAction(step->action, top, operand);
        break;
    }
  }
  *result = depth == 0 ? 0 : depth == 1 ? top : below[1];
  return true;
}

}  // namespace corvane::vm::expr
