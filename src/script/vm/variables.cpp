// The variable table, declarations and the element getters and setters.
#include "script/vm/variables.h"

#include <new>
#include <utility>

#include "runtime/error_report.h"
#include "runtime/memory_budget.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variable_store.h"

namespace corvane::vm {
namespace store {
// The vector owns the records; g_variable_data and g_variable_count are set to its data() and
// size() right after every swap, in AllocateVariableTable and ResetVariableTable.
std::vector<VariableRecord> g_variables;
VariableRecord* g_variable_data = nullptr;
uint32_t g_variable_count = 0;
// Bumped by each table allocation, table reset, declaration and array resize, and never set back,
// so a cache filled at an older value always sees a difference.
uint64_t g_storage_generation = 1;
}  // namespace store

using store::g_variables;
using store::InRange;
using store::VariableAt;

namespace {

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
constexpr runtime::ErrorId kErrorTooManyElements = 101100;
constexpr runtime::ErrorId kErrorNoElements = 101110;
constexpr runtime::ErrorId kErrorWrongValueKind = 101140;

// The element count of the dimensions, or the error that forbids them. Every dimension must be
// at least 1: a negative size would otherwise multiply into a plausible count whose indices
// could never be checked.
runtime::ErrorId CountElements(const int32_t* dims, int dim_count, int64_t* count) {
  // With dim_count 0 both loops do nothing, and a scalar gets exactly one element.
  int64_t product = 1;
  for (int i = 0; i < dim_count; ++i) {
    // Every dimension is checked before any is multiplied, so {5000000, 0} reports no elements
    // rather than too many.
    if (dims[i] <= 0) return kErrorNoElements;
  }
  // The limit is checked after each factor, so the product stays at most 4,000,000 before a factor
  // below 2^31 and cannot overflow int64; {2000, 3000} stops at 6,000,000 with too many elements.
  for (int i = 0; i < dim_count; ++i) {
    product *= dims[i];
    if (product > kMaxElements) return kErrorTooManyElements;
  }
  *count = product;
  return 0;
}

// The heap bytes of a text buffer of that capacity; short texts live inside the string itself.
uint64_t TextBufferBytes(size_t capacity) {
  // The capacity of an empty string is the library's in-object buffer, so texts that fit there
  // cost nothing; a larger capacity costs one more byte for the terminator.
  return capacity > std::string().capacity() ? capacity + 1 : 0;
}

uint64_t FootprintOf(VarType type, int64_t count, size_t initial_text_size) {
  // Every element costs its object size, and each string element also costs the heap buffer of the
  // initial text; for example, 10 integers cost 80 bytes.
  const uint64_t each =
      ElementFootprint(type) + (type == VarType::kString ? TextBufferBytes(initial_text_size) : 0);
  return each * static_cast<uint64_t>(count);
}

// Charged by AllocateVariableTable and given back by ResetVariableTable, apart from the per-record
// charges.
uint64_t g_table_bytes = 0;  // the record table's own charge

// Builds the new storage first, so that a failure leaves the old contents as they were.
bool FillStorage(VariableRecord* fresh, VarType type, int64_t count, const InitialValue& initial) {
  // The vectors are filled in a separate record, so a bad_alloc here leaves the live record
  // untouched; assign makes count copies of the initial value.
  try {
    switch (type) {
      case VarType::kInteger:
        fresh->ints.assign(static_cast<size_t>(count), initial.integer);
        break;
      case VarType::kReal:
        fresh->reals.assign(static_cast<size_t>(count), initial.real);
        break;
      case VarType::kString:
        fresh->texts.assign(static_cast<size_t>(count), std::string(initial.text));
        break;
      case VarType::kUndeclared:
        break;
    }
  } catch (const std::bad_alloc&) {
    runtime::OnAllocationFailure();
    return false;
  }
  return true;
}

}  // namespace

// Only the element object itself is counted; an undeclared type costs nothing.
uint64_t ElementFootprint(VarType type) {
  switch (type) {
    case VarType::kInteger:
      return sizeof(int64_t);
    case VarType::kReal:
      return sizeof(double);
    case VarType::kString:
      return sizeof(std::string);
    case VarType::kUndeclared:
      break;
  }
  return 0;
}

void RechargeVariable(VariableRecord& record) {
  // Recomputed from scratch from the element objects plus each text's actual capacity, and only
  // the difference is charged or released. ChargeMemory cannot refuse, so afterwards charged_bytes
  // equals what the record holds.
  uint64_t bytes = FootprintOf(record.type, record.element_count, 0);
  for (const std::string& text : record.texts) bytes += TextBufferBytes(text.capacity());
  if (bytes > record.charged_bytes) {
    runtime::ChargeMemory(bytes - record.charged_bytes);
  } else {
    runtime::ReleaseMemory(record.charged_bytes - bytes);
  }
  record.charged_bytes = bytes;
}

// The caller must have checked that the element is in range, because it is indexed here without a
// check.
bool GrowTextElement(VariableRecord& record, int64_t element, size_t size) {
  std::string& text = record.texts[static_cast<size_t>(element)];
  const size_t old_capacity = text.capacity();
  if (size <= old_capacity) return true;
  const uint64_t wanted = TextBufferBytes(size) - TextBufferBytes(old_capacity);
  // The budget is asked before anything is allocated, so a refusal leaves the text and the charge
  // as they were.
  if (!runtime::TryChargeMemory(wanted)) {
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  try {
    text.reserve(size);
  } catch (const std::bad_alloc&) {
    runtime::OnAllocationFailure();
    runtime::ReleaseMemory(wanted);
    // The charge taken above is given back before the report, so a failed reserve costs the budget
    // nothing.
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  // The string may round its capacity up; the budget counts what it took.
  const uint64_t taken = TextBufferBytes(text.capacity()) - TextBufferBytes(old_capacity);
  // For example, growing from an in-object buffer to 100 bytes asks for 101; if reserve gives a
  // capacity of 111, then 112 was taken and 11 more is charged.
  if (taken > wanted) runtime::ChargeMemory(taken - wanted);
  if (taken < wanted) runtime::ReleaseMemory(wanted - taken);
  // This keeps charged_bytes equal to what RechargeVariable would compute for the record.
  record.charged_bytes += taken;
  return true;
}

bool AllocateVariableTable(int32_t count) {
  // A negative count is rejected before anything happens, so the old table stays as it was.
  if (count < 0) return false;
  const uint64_t table_bytes = uint64_t(count) * sizeof(VariableRecord);
  // Past this point the old table is freed even when the new one cannot be charged or built.
  ResetVariableTable();
  if (!runtime::TryChargeMemory(table_bytes)) {
    runtime::ReportSystemError(kErrorOutOfMemory);
    return false;
  }
  // This is set before the vector is built, so that the ResetVariableTable in the catch gives the
  // charge back.
  g_table_bytes = table_bytes;
  try {
    std::vector<VariableRecord> table(static_cast<size_t>(count));
    g_variables.swap(table);
    store::g_variable_data = g_variables.data();
    store::g_variable_count = static_cast<uint32_t>(g_variables.size());
    store::StorageChanged();
  } catch (const std::bad_alloc&) {
    runtime::OnAllocationFailure();
    ResetVariableTable();
    runtime::ReportSystemError(kErrorOutOfMemory);
    return false;
  }
  return true;
}

int32_t VariableCount() {
  return static_cast<int32_t>(g_variables.size());
}

void ResetVariableTable() {
  for (const VariableRecord& record : g_variables) runtime::ReleaseMemory(record.charged_bytes);
  runtime::ReleaseMemory(g_table_bytes);
  g_table_bytes = 0;
  // Swapping with an empty vector frees its capacity, which clear() would keep.
  std::vector<VariableRecord>().swap(g_variables);
  store::g_variable_data = nullptr;
  store::g_variable_count = 0;
  store::StorageChanged();
}

VariableRecord* FindVariable(int32_t number) {
  // A negative number turns into a large unsigned value in VariableAt and so gives nullptr too.
  return VariableAt(number);
}

bool VariableExists(int32_t number) {
  const VariableRecord* record = VariableAt(number);
  return record != nullptr && record->type != VarType::kUndeclared;
}

bool DeclareVariable(int32_t number, VarType type, const int32_t* dims, int dim_count,
                     const InitialValue& initial, uint8_t var_class) {
  VariableRecord* record = VariableAt(number);
  if (record == nullptr || dim_count < 0 || dim_count > kMaxDimensions) return false;
  // This rejects any value outside the four enumerators as well as undeclared.
  if (type == VarType::kUndeclared || static_cast<uint8_t>(type) > 3) return false;
  int64_t count = 0;
  if (runtime::ErrorId error = CountElements(dims, dim_count, &count); error != 0) {
    if (error == kErrorTooManyElements) {
      runtime::ReportScriptError(error, true, {static_cast<int64_t>(kMaxElements)});
    } else {
      runtime::ReportScriptError(error);
    }
    return false;
  }
  // The new storage is charged while the old one still exists: both are held until the move.
  const uint64_t bytes = FootprintOf(type, count, initial.text.size());
  if (!runtime::TryChargeMemory(bytes)) {
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  VariableRecord fresh;
  if (!FillStorage(&fresh, type, count, initial)) {
    runtime::ReleaseMemory(bytes);
    runtime::ReportScriptError(kErrorOutOfMemory);
    return false;
  }
  // The old charge is released only after the new storage exists; the move assignment then frees
  // the old vectors.
  runtime::ReleaseMemory(record->charged_bytes);
  fresh.charged_bytes = bytes;
  fresh.var_class = var_class;
  fresh.type = type;
  fresh.dim_count = static_cast<uint8_t>(dim_count);
  // Fresh is default-initialised, so the dimensions beyond dim_count stay 0.
  for (int i = 0; i < dim_count; ++i) fresh.dims[i] = static_cast<uint32_t>(dims[i]);
  fresh.element_count = count;
  *record = std::move(fresh);
  store::StorageChanged();
  return true;
}

int64_t GetIntegerElement(int32_t number, int64_t element) {
  // Any number below 1000, negative ones included, goes to the system reader without consulting
  // the table.
  if (number < kFirstUserVariable) return ReadSystemInteger(number, element);
  const VariableRecord* record = VariableAt(number);
  if (record == nullptr || !InRange(*record, element)) return 0;
  if (record->type == VarType::kInteger) return record->ints[element];
  if (record->type == VarType::kReal) {
    const double value = record->reals[element];
    // The range is checked before the cast, because converting an out-of-range double to int64 is
    // undefined. NaN, 1e19 and similar values give INT64_MIN, while -2.7 gives -2.
    return (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
               ? static_cast<int64_t>(value)
               : INT64_MIN;
  }
  return 0;
}

double GetRealElement(int32_t number, int64_t element) {
  if (number < kFirstUserVariable) return ReadSystemReal(number, element);
  const VariableRecord* record = VariableAt(number);
  if (record == nullptr || !InRange(*record, element)) return 0;
  if (record->type == VarType::kReal) return record->reals[element];
  // Integers beyond 2^53 are rounded to the nearest double.
  if (record->type == VarType::kInteger) return static_cast<double>(record->ints[element]);
  return 0;
}

const std::string* GetStringElement(int32_t number, int64_t element) {
  VariableRecord* record = VariableAt(number);
  // Unlike the numeric getters, a system variable must also be declared here as a string and have
  // the element in range.
  if (record == nullptr || record->type != VarType::kString || !InRange(*record, element)) {
    return nullptr;
  }
  if (number < kFirstUserVariable) ReadSystemText(number, element, &record->texts[element]);
  // The pointer points into the record's vector, so a declaration, a resize or a table reset can
  // invalidate it.
  return &record->texts[element];
}

bool SetElementFromInteger(int32_t number, int64_t element, int64_t value) {
  VariableRecord* record = VariableAt(number);
  if (record == nullptr || !InRange(*record, element)) return false;
  switch (record->type) {
    case VarType::kInteger:
      record->ints[element] = value;
      return true;
    case VarType::kReal:
      record->reals[element] = static_cast<double>(value);
      return true;
    // An undeclared record has element_count 0 and is already refused by InRange, so in practice
    // this case is reached by string variables.
    default:
      runtime::ReportScriptError(kErrorWrongValueKind);
      return false;
  }
}

bool SetElementFromReal(int32_t number, int64_t element, double value) {
  VariableRecord* record = VariableAt(number);
  if (record == nullptr || !InRange(*record, element)) return false;
  switch (record->type) {
    case VarType::kInteger:
      record->ints[element] = (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
                                  ? static_cast<int64_t>(value)
                                  : INT64_MIN;
      return true;
    case VarType::kReal:
      record->reals[element] = value;
      return true;
    default:
      runtime::ReportScriptError(kErrorWrongValueKind);
      return false;
  }
}

bool SetElementFromText(int32_t number, int64_t element, std::string_view text) {
  VariableRecord* record = VariableAt(number);
  if (record == nullptr || !InRange(*record, element)) return false;
  if (record->type != VarType::kString) {
    runtime::ReportScriptError(kErrorWrongValueKind);
    return false;
  }
  // assign() keeps the buffer when it is large enough: buffers only grow.
  if (number >= kFirstUserVariable && !GrowTextElement(*record, element, text.size())) {
    return false;
  }
  record->texts[element].assign(text.data(), text.size());
  return true;
}

int64_t LinearElementIndex(const VariableRecord& record, const int64_t* indices, int count) {
  // A scalar has dim_count 0 and always gets index 0.
  if (count < record.dim_count) return -1;
  int64_t linear = 0;
  for (int j = 0; j < record.dim_count; ++j) {
    // A negative index turns into a value of at least 2^31, above any dimension, so it fails the
    // next check.
    const uint32_t index = static_cast<uint32_t>(indices[j]);
    if (index >= record.dims[j]) return -1;
    // Row-major: with dims {3, 4} and indices {2, 1}, the result is 2 * 4 + 1 = 9, which is always
    // below element_count.
    linear = linear * record.dims[j] + index;
  }
  return linear;
}

}  // namespace corvane::vm
