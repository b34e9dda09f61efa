/*
 * Edits one-dimensional arrays in place: resizing by an operator, inserting or removing an element
 * with the rest shifted, and re-applying chosen global declarations. Each edit first looks the
 * record up through OneDimensional. A variable that is not a one-dimensional array is refused with
 * a message box and kRefused, while a size over the limit or a memory shortage is reported as a
 * script error and gives kFailed. Inserting and removing keep the element count the same, and
 * string arrays are recharged after either one. Resizing bumps the storage generation and
 * recharges the record through RechargeVariable.
 */
#include "script/vm/varop_arrays.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "script/format/script_file_formats.h"
#include "script/vm/script_files.h"
#include "script/vm/variable_store.h"

namespace corvane::vm::varop {
namespace {

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
constexpr runtime::ErrorId kErrorTooManyElements = 101100;

// Codes outside 0..4 act as kAssign, through the default case of CombineSize.
enum SizeOperator : int32_t { kAssign = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4 };

// Only declarations with this scope value are considered by ReinitialiseGlobals.
constexpr uint8_t kGlobalScope = 1;

// Shown like a plain message box of the system: no owner, the default caption.
EditResult Refuse(const char* utf8_text) {
  // The text is passed as the argument of "%s", so any percent sign in it is shown as it is rather
  // than read as a format.
  ShowMessage(Sjis("エラー"), platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kNone, "%s",
              Sjis(utf8_text).c_str());
  return EditResult::kRefused;
}

VariableRecord* OneDimensional(int32_t number) {
  VariableRecord* record = store::VariableAt(number);
  // Scalars, arrays of two or more dimensions and numbers outside the table are all refused.
  return record != nullptr && record->dim_count == 1 ? record : nullptr;
}

int64_t CombineSize(int64_t current, int32_t op, int64_t value) {
  // Adding, subtracting and multiplying in unsigned arithmetic makes a wrap defined. The wrapped
  // result is then refused by the caller's size checks; for example, 10 minus 15 gives -5.
  const uint64_t a = static_cast<uint64_t>(current);
  const uint64_t b = static_cast<uint64_t>(value);
  switch (op) {
    case kAdd:
      return static_cast<int64_t>(a + b);
    case kSubtract:
      return static_cast<int64_t>(a - b);
    case kMultiply:
      return static_cast<int64_t>(a * b);
    case kDivide:
      // Division truncates, so 10 / 4 gives 2; dividing by zero keeps the current size.
      return value == 0 ? current : current / value;
    default:
      return value;
  }
}

// Applies f to the element vector of the record's type.
template <typename F>
void WithElements(VariableRecord& record, F&& f) {
  // Passing the vector together with a default element lets one generic lambda serve all three
  // element types.
  switch (record.type) {
    case VarType::kInteger:
      f(record.ints, int64_t{0});
      break;
    case VarType::kReal:
      f(record.reals, 0.0);
      break;
    case VarType::kString:
      f(record.texts, std::string());
      break;
    case VarType::kUndeclared:
      break;
  }
}

}  // namespace

EditResult ResizeArray(int32_t number, int32_t op, int64_t value) {
  VariableRecord* record = OneDimensional(number);
  if (record == nullptr) {
    return Refuse("配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。");
  }
  const int64_t size = CombineSize(record->element_count, op, value);
  if (size <= 0) return Refuse("変更後の配列サイズが不正です。");
  if (size > kMaxElements) {
    runtime::ReportScriptError(kErrorTooManyElements, true, {kMaxElements});
    return EditResult::kFailed;
  }
  if (size == record->element_count) return EditResult::kDone;
  // Only the new element objects are counted; the added strings start empty.
  const uint64_t growth =
      size > record->element_count
          ? static_cast<uint64_t>(size - record->element_count) * ElementFootprint(record->type)
          : 0;
  // The charge only tests that the growth fits and is released at once, because RechargeVariable
  // sets the real charge afterwards.
  if (!runtime::TryChargeMemory(growth)) {
    runtime::ReportScriptError(kErrorOutOfMemory);
    return EditResult::kFailed;
  }
  runtime::ReleaseMemory(growth);  // RechargeVariable below counts what the record holds
  bool allocated = true;
  WithElements(*record, [&](auto& elements, auto zero) {
    try {
      // Shrinking drops the tail elements; growing fills the new ones with zero or empty texts.
      elements.resize(static_cast<size_t>(size), zero);
    } catch (const std::bad_alloc&) {
      runtime::OnAllocationFailure();
      allocated = false;
    }
  });
  store::StorageChanged();  // the elements may have moved, the bound changes below
  // After a failed resize the vector keeps its old size, so the count and the dimensions are left
  // unchanged.
  if (!allocated) {
    runtime::ReportScriptError(kErrorOutOfMemory);
    return EditResult::kFailed;
  }
  // The count and the first dimension are updated together, so element_count still equals the
  // vector's size.
  record->dims[0] = static_cast<uint32_t>(size);
  record->element_count = size;
  RechargeVariable(*record);
  return EditResult::kDone;
}

EditResult InsertElement(int32_t number, int64_t index) {
  VariableRecord* record = OneDimensional(number);
  if (record == nullptr) {
    return Refuse("配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。");
  }
  // A negative index names no element: nothing moves.
  if (index < 0) return EditResult::kDone;
  // A declared array has at least one element, since declarations and resizes refuse sizes below
  // 1, so last is at least 0.
  const int64_t last = record->element_count - 1;
  WithElements(*record, [&](auto& elements, auto zero) {
    // An index at or past the last element only clears the last element.
    if (index >= last) {
      elements[static_cast<size_t>(last)] = zero;
      return;
    }
    // This shifts [index, last) up by one and overwrites the old last element; {a, b, c, d} with
    // index 1 becomes {a, 0, b, c}.
    std::move_backward(elements.begin() + index, elements.begin() + last,
                       elements.begin() + last + 1);
    elements[static_cast<size_t>(index)] = zero;
  });
  // The element pushed out at the end took its text buffer with it.
  if (record->type == VarType::kString) RechargeVariable(*record);
  return EditResult::kDone;
}

EditResult RemoveElement(int32_t number, int64_t index) {
  VariableRecord* record = OneDimensional(number);
  if (record == nullptr) {
    return Refuse("配列削除処理をしようとしましたが、この変数は１次元配列ではありません。");
  }
  if (index < 0) return EditResult::kDone;
  const int64_t count = record->element_count;
  WithElements(*record, [&](auto& elements, auto zero) {
    // {a, b, c, d} with index 1 becomes {a, c, d, 0}. An index at or past the last element only
    // clears the last one.
    if (index < count - 1) {
      std::move(elements.begin() + index + 1, elements.end(), elements.begin() + index);
    }
    elements[static_cast<size_t>(count - 1)] = zero;
  });
  if (record->type == VarType::kString) RechargeVariable(*record);
  return EditResult::kDone;
}

bool ReinitialiseGlobals(uint8_t integer_mask, uint8_t real_mask, uint8_t text_mask) {
  for (const script::Declaration& d : script::Declarations()) {
    if (d.scope != kGlobalScope) continue;
    // Classes 1 to 4 select bit (class - 1) of the mask for the declaration's type. Class 3 with
    // integer_mask 0b0100 is applied, a type outside 1..3 gets mask 0 and is skipped, and every
    // other class is always applied.
    if (d.var_class >= 1 && d.var_class <= 4) {
      const uint8_t mask = d.type == 1   ? integer_mask
                           : d.type == 2 ? real_mask
                           : d.type == 3 ? text_mask
                                         : 0;
      if ((mask >> (d.var_class - 1) & 1) == 0) continue;
    }
    // This stops at the first declaration that fails; the declarations already applied stay in
    // effect.
    if (!script::ApplyDeclaration(d)) return false;
  }
  return true;
}

}  // namespace corvane::vm::varop
