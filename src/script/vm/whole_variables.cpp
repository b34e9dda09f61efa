/*
 * Gives whole-variable commands read-only views of a variable's storage, the table's extent, the
 * scope each number was last declared with, and bulk writes into number or string elements. Views
 * and writes first check HoldsEveryElement, so a record whose element vector is shorter than its
 * element count reports only its type and accepts no writes.
 */
#include "script/vm/whole_variables.h"

#include <cstring>

#include "script/format/script_file_formats.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"

namespace corvane::vm {
namespace {

// System variables keep only their shape (their values are computed when read): such a record
// has no elements to hand out or to fill.
bool HoldsEveryElement(const VariableRecord& record) {
  // Each type is checked against its own vector; e.g. an integer record with element_count 10
  // passes with 10 ints and fails with 0.
  const auto count = static_cast<size_t>(record.element_count);
  switch (record.type) {
    case VarType::kInteger:
      return record.ints.size() >= count;
    case VarType::kReal:
      return record.reals.size() >= count;
    case VarType::kString:
      return record.texts.size() >= count;
    default:
      return false;
  }
}

}  // namespace

bool ViewVariable(int32_t number, VariableView* out) {
  const VariableRecord* record = FindVariable(number);
  if (record == nullptr) return false;
  *out = VariableView{};
  out->type = static_cast<uint8_t>(record->type);
  // Shape-only and undeclared records stop here with the other fields at their defaults, so
  // callers see dim_count 0 and null element pointers.
  if (record->type == VarType::kUndeclared || !HoldsEveryElement(*record)) return true;
  out->dim_count = record->dim_count;
  out->dims = record->dims;
  out->element_count = record->element_count;
  out->ints = record->ints.data();
  out->reals = record->reals.data();
  out->texts = record->texts.data();
  return true;
}

int32_t VariableTableEnd() {
  return VariableCount();
}

std::vector<uint8_t> DeclaredScopes() {
  std::vector<uint8_t> scopes(static_cast<size_t>(VariableCount()), 0);
  // The last declaration of a number is the one in force, as applying them in order leaves it.
  for (const script::Declaration& d : script::Declarations()) {
    // Declarations naming a number beyond the table are skipped.
    if (d.variable < scopes.size()) scopes[d.variable] = d.scope;
  }
  return scopes;
}

bool WriteNumberElements(int32_t number, int64_t first, const uint8_t* bytes, int64_t count) {
  VariableRecord* record = FindVariable(number);
  // The range is checked by subtraction, so first + count cannot overflow; e.g. element_count 10,
  // first 8, count 3 fails because 3 > 2.
  if (record == nullptr || !HoldsEveryElement(*record) || first < 0 || count < 0 ||
      first > record->element_count || count > record->element_count - first) {
    return false;
  }
  // Eight bytes per element fits both int64_t and double; a count of 0 copies nothing and still
  // succeeds.
  const size_t size = static_cast<size_t>(count) * 8;
  if (record->type == VarType::kInteger) {
    if (size) std::memcpy(record->ints.data() + first, bytes, size);
    return true;
  }
  if (record->type == VarType::kReal) {
    if (size) std::memcpy(record->reals.data() + first, bytes, size);
    return true;
  }
  return false;
}

bool WriteTextElement(int32_t number, int64_t element, std::string_view text) {
  const VariableRecord* record = FindVariable(number);
  if (record == nullptr || !HoldsEveryElement(*record)) return false;
  return SetElementFromText(number, element, text);
}

}  // namespace corvane::vm
