// Variable opcodes: "H" (element 0 of a variable), "V" ... ")" (an element addressed by an index
// list, whose indices are computed in integer arithmetic), "v" (the whole variable), and their
// load-time form that only notes that a variable was named.
#include <string>

#include "base/bytes.h"
#include "script/vm/expr_state.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variable_store.h"

namespace corvane::vm::expr {
namespace {

// The byte after the token header selects a reference instead of the value.
uint8_t KindOf(uint8_t byte) {
  return byte == 0x60 ? kReferenceGrave : byte == 0x23 ? kReferenceHash : kReadValue;
}

struct VariableOperand {
  uint8_t kind;
  int32_t number;
};

bool ReadOperand(const uint8_t* operand, uint32_t length, VariableOperand* out) {
  if (length < 3) return LimitError(kErrorMalformedExpression);
  out->kind = KindOf(operand[0]);
  out->number = LoadU16(operand + 1);
  return true;
}

bool IsMissingUserVariable(int32_t number) {
  if (number < kFirstUserVariable) return false;
  const VariableRecord* record = store::VariableAt(number);
  return record == nullptr || record->type == VarType::kUndeclared;
}

bool PushSystemElement(int32_t number, int64_t element) {
  const VariableRecord* record = store::VariableAt(number);
  const VarType type = record ? record->type : VarType::kUndeclared;
  // The indirect readers make the referenced user variable the last variable, so that an
  // output argument written through them stores into the referenced element.
  if ((number == kIndirectInteger || number == kIndirectReal || number == kIndirectText) &&
      ReferenceNumber(element) >= kFirstUserVariable) {
    g_eval.last.number = ReferenceNumber(element);
    g_eval.last.element = ReferenceElement(element);
  }
  switch (type) {
    case VarType::kInteger:
      return PushInteger(ReadSystemIntegerDirect(number, element));
    case VarType::kReal:
      return PushReal(ReadSystemReal(number, element));
    case VarType::kString: {
      static std::string text;
      ReadSystemText(number, element, &text);
      return PushText(text.data(), static_cast<uint32_t>(text.size()));
    }
    default:
      return PushInteger(0);
  }
}

// Pushes element e of variable n: a reference for kinds 1 and 2 (0 for system variables), else
// its value in the current arithmetic.
bool PushElement(int32_t number, int64_t element, uint8_t kind) {
  if (kind != kReadValue) {
    return PushInteger(number < kFirstUserVariable ? 0 : MakeReference(number, element));
  }
  if (number < kFirstUserVariable) return PushSystemElement(number, element);
  const VariableRecord& record = *store::VariableAt(number);
  if (!store::InRange(record, element)) return PushInteger(0);
  switch (record.type) {
    case VarType::kInteger:
      return PushInteger(record.ints[element]);
    case VarType::kReal:
      return PushReal(record.reals[element]);
    case VarType::kString: {
      const std::string& text = record.texts[element];
      return PushText(text.data(), static_cast<uint32_t>(text.size()));
    }
    default:
      return PushInteger(0);
  }
}

bool Scalar(const uint8_t* operand, uint32_t length) {
  VariableOperand v{};
  if (!ReadOperand(operand, length, &v)) return false;
  EvalState& s = g_eval;
  s.last = LastVariable{v.number, 0, false, v.kind};
  if (s.reference_only && s.depth == 0) return true;
  if (IsMissingUserVariable(v.number)) return Fail(kErrorUndefinedVariable);
  return PushElement(v.number, 0, v.kind);
}

bool WholeVariable(const uint8_t* operand, uint32_t length) {
  VariableOperand v{};
  if (!ReadOperand(operand, length, &v)) return false;
  EvalState& s = g_eval;
  s.last = LastVariable{v.number, 0, true, v.kind};
  if (s.reference_only && s.depth == 0) return true;
  return PushInteger(0);
}

bool OpenIndexList(const uint8_t* operand, uint32_t length) {
  VariableOperand v{};
  if (!ReadOperand(operand, length, &v)) return false;
  EvalState& s = g_eval;
  if (s.depth >= kMaxIndexNesting) return LimitError(kErrorNestingTooDeep);
  s.last = LastVariable{v.number, 0, false, v.kind};
  s.levels[s.depth] = IndexListLevel{s.top, v.number, v.kind};
  if (!PushInteger(0)) return false;  // the placeholder the element value replaces
  ++s.depth;
  return true;
}

// The element an indirect system variable (50, 51, 52, 70) is given: with one index the
// reference itself; with more, the remaining indices address an element of the referenced
// variable and must match its dimension count.
bool IndirectElement(const int64_t* indices, int count, int64_t* element) {
  if (count < 1) return Fail(kErrorIndexCount);
  if (count == 1) {
    *element = indices[0];
    return true;
  }
  const int32_t target = ReferenceNumber(indices[0]);
  const VariableRecord* record = store::VariableAt(target);
  if (record == nullptr || record->dim_count != count - 1) return Fail(kErrorIndexCount);
  const int64_t linear = LinearElementIndex(*record, indices + 1, count - 1);
  if (linear < 0) return Fail(kErrorIndexOutOfRange);
  *element = MakeReference(target, linear);
  return true;
}

// An element of an ordinary variable; every dimension needs its index (107020 when fewer are
// given; indices beyond the dimension count are ignored).
bool DirectElement(int32_t number, const int64_t* indices, int count, int64_t* element) {
  const VariableRecord* record = store::VariableAt(number);
  if (record == nullptr) {
    *element = 0;
    return true;
  }
  if (count < record->dim_count) return Fail(kErrorIndexCount);
  const int64_t linear = LinearElementIndex(*record, indices, count);
  if (linear < 0) return Fail(kErrorIndexOutOfRange);
  *element = linear;
  return true;
}

bool CloseIndexList(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (s.depth == 0) return LimitError(kErrorMalformedExpression);
  --s.depth;
  const IndexListLevel level = s.levels[s.depth];
  const int32_t first = level.stack_position + 1;
  const int32_t count = s.top - first;
  if (count < 0) return LimitError(kErrorMalformedExpression);
  if (count > kMaxIndices) return LimitError(kErrorTooManyIndices);
  for (int32_t j = 0; j < count; ++j) {
    if (s.slots[first + j] != 0) return Fail(kErrorStringAsNumber);
    s.last_indices[j] = s.ints[first + j];
  }
  s.last_index_count = count;
  s.last = LastVariable{level.number, 0, false, level.kind};
  s.top = level.stack_position;
  if (s.depth == 0 && s.reference_only) return true;
  if (IsMissingUserVariable(level.number)) return Fail(kErrorUndefinedVariable);
  int64_t element = 0;
  const bool found = IsIndirectSystemVariable(level.number)
                         ? IndirectElement(s.last_indices, count, &element)
                         : DirectElement(level.number, s.last_indices, count, &element);
  if (!found) return false;
  s.last.element = element;
  return PushElement(level.number, element, level.kind);
}

// Load-time form: constant expressions only.
bool VariableAtLoadTime(const uint8_t*, uint32_t) {
  g_eval.variable_seen = true;
  g_eval.failed = true;
  return false;
}

}  // namespace

void InstallVariableOps(ExprOpHandler* table) {
  table['H'] = &Scalar;
  table['V'] = &OpenIndexList;
  table[')'] = &CloseIndexList;
  table['v'] = &WholeVariable;
}

void InstallLoadTimeVariableOps(ExprOpHandler* table) {
  table['H'] = &VariableAtLoadTime;
  table['V'] = &VariableAtLoadTime;
  table[')'] = &CloseIndexList;
  table['v'] = &VariableAtLoadTime;
}

}  // namespace corvane::vm::expr
