/*
 * Looks up the variable an output names through FindVariable and writes through the SetElementFrom
 * setters only when Target finds the element inside that variable. A missing variable or an
 * out-of-range element makes each store return true without writing, so false can come only from a
 * setter. The positional forms treat position 0 as absent and otherwise build the reference with
 * OutputVariable. The metadata helpers read the same record and give 0 or kNone for an undeclared
 * variable.
 */
#include "script/vm/output_store.h"

#include "script/vm/variables.h"

namespace corvane::vm {
namespace {

// The record of the variable an output names when the element exists, else nullptr.
const VariableRecord* Target(const OutputVariableRef& out) {
  const VariableRecord* record = FindVariable(out.number);
  // The element must satisfy 0 <= element < element_count; with 5 elements, element 5 or -1 gives
  // nullptr and the store is skipped.
  if (!record || out.element < 0 || out.element >= record->element_count) return nullptr;
  return record;
}

}  // namespace

OutputKind KindOf(const OutputVariableRef& out) {
  const VariableRecord* record = FindVariable(out.number);
  if (!record) return OutputKind::kNone;
  switch (record->type) {
    case VarType::kInteger:
      return OutputKind::kInteger;
    case VarType::kReal:
      return OutputKind::kReal;
    case VarType::kString:
      return OutputKind::kText;
    default:
      return OutputKind::kNone;
  }
}

int64_t FirstDimension(int32_t variable) {
  const VariableRecord* record = FindVariable(variable);
  if (!record) return 0;
  // A scalar has no dimensions and counts as 1; otherwise only dims[0] is returned, so a 3-by-4
  // array gives 3, not 12.
  return record->dim_count == 0 ? 1 : record->dims[0];
}

int64_t ElementCount(int32_t variable) {
  const VariableRecord* record = FindVariable(variable);
  return record ? record->element_count : 0;
}

bool StoreInteger(const OutputVariableRef& out, int64_t value) {
  // A skipped target short-circuits to true before the setter is reached.
  return !Target(out) || SetElementFromInteger(out.number, out.element, value);
}

bool StoreReal(const OutputVariableRef& out, double value) {
  return !Target(out) || SetElementFromReal(out.number, out.element, value);
}

bool StoreText(const OutputVariableRef& out, std::string_view text) {
  return !Target(out) || SetElementFromText(out.number, out.element, text);
}

bool StoreZero(const OutputVariableRef& out) {
  const VariableRecord* record = Target(out);
  if (!record) return true;
  // Only a string variable gets the empty text; every other type, real included, goes through the
  // integer setter with 0.
  if (record->type == VarType::kString) return SetElementFromText(out.number, out.element, "");
  return SetElementFromInteger(out.number, out.element, 0);
}

bool StoreIntegerAt(int position, int64_t value) {
  // Position 0 returns true before OutputVariable is called.
  return position == 0 || StoreInteger(OutputVariable(position), value);
}

bool StoreRealAt(int position, double value) {
  return position == 0 || StoreReal(OutputVariable(position), value);
}

bool StoreTextAt(int position, std::string_view text) {
  return position == 0 || StoreText(OutputVariable(position), text);
}

bool StoreZeroAt(int position) {
  return position == 0 || StoreZero(OutputVariable(position));
}

}  // namespace corvane::vm
