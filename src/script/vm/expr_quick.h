// Inline fast paths over compiled expressions (expr_compiled.h), shared by the runner of compiled
// forms and the hottest handlers (IF, LET): reading integer operands, applying the integer
// operators, the value of the commonest shapes without a call, and the integer element a LET
// target names.
#pragma once
#include <cstdint>

#include "script/vm/evaluator.h"
#include "script/vm/expr_arith.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/loop_pass.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variable_store.h"

namespace corvane::vm::expr {

extern bool g_compiled_forms_enabled;

// Element `element` of a declared variable in integer arithmetic (a real is truncated toward
// zero); false for strings.
[[gnu::always_inline]] inline bool ElementInteger(const VariableRecord& record, int64_t element,
                                                  int64_t* value) {
  if (record.type == VarType::kInteger) {
    *value = record.ints[size_t(element)];
    return true;
  }
  if (record.type == VarType::kReal) {
    *value = TruncateToInt64(record.reals[size_t(element)]);
    return true;
  }
  return false;
}

// Element 0 of a plain variable read in integer arithmetic; false when the variable does not
// exist or holds strings.
[[gnu::always_inline]] inline bool ReadIntegerVariable(int32_t number, int64_t* value) {
  const VariableRecord* record = store::VariableAt(number);
  return record != nullptr && ElementInteger(*record, 0, value);
}

// Element `element` of system variable `number` in integer arithmetic, from its reader by the
// declared type (an undeclared number reads 0); false for a text variable.
inline bool SystemInteger(int32_t number, int64_t element, int64_t* value) {
  const VariableRecord* record = store::VariableAt(number);
  const VarType type = record ? record->type : VarType::kUndeclared;
  if (type == VarType::kInteger) {
    *value = number == kLoopPassVariable && g_loop_pass_inline
                 ? RunningLoopPass()
                 : ReadSystemIntegerDirect(number, element);
  } else if (type == VarType::kReal) {
    *value = TruncateToInt64(ReadSystemReal(number, element));
  } else if (type == VarType::kString) {
    return false;
  } else {
    *value = 0;
  }
  return true;
}

// The element the indices address, or -1 when the token loop must report why there is none.
inline int64_t ElementOf(const VariableRecord* record, const int64_t* indices, int count) {
  if (record == nullptr || record->type == VarType::kUndeclared) return -1;
  return LinearElementIndex(*record, indices, count);
}

// ElementOf with one index, without a call for the usual one-dimensional variable (the same
// rule: the index is taken as a 32-bit unsigned number).
[[gnu::always_inline]] inline int64_t OneIndexElementOf(const VariableRecord* record,
                                                        const int64_t* index) {
  if (record != nullptr && record->dim_count == 1 && record->type != VarType::kUndeclared) {
    const uint32_t i = static_cast<uint32_t>(*index);
    return i < record->dims[0] ? int64_t(i) : -1;
  }
  return ElementOf(record, index, 1);
}

// The element a kElementByVar or kElementByImm step addresses, with its index; false when the
// token loop must report why there is none.
[[gnu::always_inline]] inline bool OneIndexElement(const IntStep& step, VariableRecord** record,
                                                   int64_t* element, int64_t* index) {
  *index = step.value;
  if (step.source == IntSource::kElementByVar &&
      !ReadIntegerVariable(static_cast<int32_t>(step.value), index)) {
    return false;
  }
  *record = store::VariableAt(step.number);
  *element = OneIndexElementOf(*record, index);
  return *element >= 0;
}

[[gnu::always_inline]] inline int64_t ApplyIntAction(IntAction action, int64_t l, int64_t r) {
  switch (action) {
    case IntAction::kAdd:
      return IntAdd(l, r);
    case IntAction::kSub:
      return IntSub(l, r);
    case IntAction::kMul:
      return IntMul(l, r);
    case IntAction::kDiv:
      return IntDiv(l, r);
    case IntAction::kRem:
      return IntRem(l, r);
    case IntAction::kAnd:
      return IntAnd(l, r);
    case IntAction::kOr:
      return IntOr(l, r);
    case IntAction::kXor:
      return IntXor(l, r);
    case IntAction::kLogAnd:
      return IntLogAnd(l, r);
    case IntAction::kLogOr:
      return IntLogOr(l, r);
    case IntAction::kEqual:
      return IntEqual(l, r);
    case IntAction::kNotEqual:
      return IntNotEqual(l, r);
    case IntAction::kLess:
      return IntLess(l, r);
    case IntAction::kGreater:
      return IntGreater(l, r);
    case IntAction::kLessEq:
      return IntLessEq(l, r);
    default:
      return IntGreaterEq(l, r);
  }
}

// A literal, plain variable or system variable operand; false when a variable does not exist or
// holds strings.
[[gnu::always_inline]] inline bool SimpleIntOperand(const IntStep& step, int64_t* value) {
  if (step.source == IntSource::kImmediate) {
    *value = step.value;
    return true;
  }
  if (step.source == IntSource::kSystem) return SystemInteger(step.number, 0, value);
  return ReadIntegerVariable(step.number, value);
}

// The general step loop, value only.
bool RunIntStepsValue(const CompiledExpression& compiled, int64_t* value);

// The integer value of a compiled expression in integer arithmetic, for handlers that read
// nothing else of the evaluation. The evaluator's state is left as it was: no one can tell,
// since every reader of that state evaluates an expression of its own first. False, having
// changed nothing, when the token loop must run the expression.
[[gnu::always_inline]] inline bool QuickIntegerValue(const CompiledExpression& c, int64_t* value) {
  if (!g_compiled_forms_enabled || c.form != CompiledForm::kProgram) return false;
  switch (c.shape) {
    case IntShape::kLiteral:
      *value = c.steps[0].value;
      return true;
    case IntShape::kVariable:
      return ReadIntegerVariable(c.steps[0].number, value);
    case IntShape::kSystem:
      return SystemInteger(c.steps[0].number, 0, value);
    case IntShape::kPair: {
      int64_t left = 0, right = 0;
      if (!SimpleIntOperand(c.steps[0], &left) || !SimpleIntOperand(c.steps[1], &right)) {
        return false;
      }
      *value = ApplyIntAction(c.steps[1].action, left, right);
      return true;
    }
    default:
      return RunIntStepsValue(c, value);
  }
}

// The integer element a compiled one-operand expression names (a plain variable, or an element
// with one literal or variable index), when it exists: the last variable the token loop would
// leave. False otherwise; nothing is changed either way. OneStepIntegerTarget is the work once
// the expression is known to be a one-step integer program with compiled forms on (the fast
// executor checks that when it decodes the instruction).
[[gnu::always_inline]] inline bool OneStepIntegerTarget(const CompiledExpression& c,
                                                        VariableRecord** record, int64_t* element) {
  const IntStep& step = c.steps[0];
  VariableRecord* target = nullptr;
  if (c.shape == IntShape::kVariable) {
    target = store::VariableAt(step.number);
    *element = 0;
  } else if (step.action == IntAction::kPush &&
             (step.source == IntSource::kElementByVar || step.source == IntSource::kElementByImm)) {
    int64_t index = 0;
    if (!OneIndexElement(step, &target, element, &index)) return false;
  } else {
    return false;
  }
  if (target == nullptr || target->type != VarType::kInteger) return false;
  *record = target;
  return true;
}

[[gnu::always_inline]] inline bool QuickIntegerTarget(const CompiledExpression& c,
                                                      VariableRecord** record, int64_t* element) {
  if (!g_compiled_forms_enabled || c.form != CompiledForm::kProgram || c.int_count != 1) {
    return false;
  }
  return OneStepIntegerTarget(c, record, element);
}

}  // namespace corvane::vm::expr
