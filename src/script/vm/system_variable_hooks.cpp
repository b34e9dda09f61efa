// System-variable reads and writes: the indirect numbers 50, 51, 52 and 70 here, every other
// number through the installed hooks.
#include "script/vm/system_variable_hooks.h"

#include "runtime/error_report.h"
#include "script/vm/call_values.h"
#include "script/vm/evaluator.h"
#include "script/vm/loop_pass.h"
#include "script/vm/variable_commands.h"
#include "script/vm/variable_store.h"

namespace corvane::vm {
namespace {

// Serves system-variable reads and writes: the indirect numbers are resolved here against the user
// variable store, every other number goes to the function pointers in g_hooks set by
// SetSystemVariableHooks. Installing hooks clears the direct integer reader table and both inline
// flags, so SetDirectIntegerReaders must follow SetSystemVariableHooks for those fast paths to
// stay on. A write goes to WriteIndirect or the write hook; a kNoWriteRule outcome falls through
// to the read-only rule, which silently accepts variables declared real and reports 101150 for the
// rest.
constexpr runtime::ErrorId kErrorReadOnly = 101150;
constexpr runtime::ErrorId kErrorIndirectType = 108230;

SystemVariableHooks g_hooks;

// The user variable element a reference names, or nullptr for a number below 1000, an unknown
// number or an element outside the variable.
VariableRecord* Referenced(int64_t reference, int64_t* element) {
  // A reference carries both a variable number and an element; numbers below the user range are
  // rejected.
  const int32_t number = ReferenceNumber(reference);
  if (number < kFirstUserVariable) return nullptr;
  VariableRecord* record = store::VariableAt(number);
  *element = ReferenceElement(reference);
  // The range check here lets every caller index ints, reals or texts with the element directly.
  if (record == nullptr || !store::InRange(*record, *element)) return nullptr;
  return record;
}

// LET through 50, 51 or 52: the referenced variable must have the matching type (108230); an
// element outside it stores nothing, as for every setter.
SystemWriteResult WriteIndirect(int32_t number, int64_t reference, const SystemValue& value,
                                int32_t op) {
  const VarType wanted = number == kIndirectInteger ? VarType::kInteger
                         : number == kIndirectReal  ? VarType::kReal
                                                    : VarType::kString;
  const int32_t target = ReferenceNumber(reference);
  VariableRecord* record = target >= kFirstUserVariable ? store::VariableAt(target) : nullptr;
  if (record == nullptr || record->type != wanted) {
    runtime::ReportScriptError(kErrorIndirectType);
    return SystemWriteResult::kFailed;
  }
  const int64_t element = ReferenceElement(reference);
  // An element outside the variable returns kDone: no error is reported and nothing is stored.
  if (!store::InRange(*record, element)) return SystemWriteResult::kDone;
  switch (wanted) {
    case VarType::kInteger:
      // Only integer targets apply the LET operator; real and text targets are overwritten
      // whatever op is.
      ApplyIntegerOperator(target, element, op, value.integer);
      break;
    case VarType::kReal:
      record->reals[element] = value.real;
      break;
    default:
      record->texts[element].assign(value.text.data(), value.text.size());
      break;
  }
  return SystemWriteResult::kDone;
}

VarType DeclaredType(int32_t number) {
  const VariableRecord* record = store::VariableAt(number);
  return record ? record->type : VarType::kUndeclared;
}

}  // namespace

const DirectIntegerReader* g_direct_integer_readers = nullptr;
bool g_loop_pass_inline = false;
bool g_call_values_inline = false;

SystemVariableHooks SetSystemVariableHooks(const SystemVariableHooks& hooks) {
  SystemVariableHooks previous = g_hooks;
  g_hooks = hooks;
  g_direct_integer_readers = nullptr;
  g_loop_pass_inline = false;
  g_call_values_inline = false;
  return previous;
}

void SetDirectIntegerReaders(const DirectIntegerReader* readers) {
  g_direct_integer_readers = readers;
  // Each inline flag is set only when the table holds exactly the matching direct readers, so a
  // table with other readers turns the flags off.
  g_loop_pass_inline = readers != nullptr && readers[kLoopPassVariable] == &ReadLoopPassDirect;
  g_call_values_inline = readers != nullptr && readers[kIntParamVariable] == &ReadIntParamDirect &&
                         readers[kIntResultVariable] == &ReadIntResultDirect;
}

int64_t ReadSystemInteger(int32_t number, int64_t element) {
  // Number 70 returns the referenced variable's type as an integer, or 0 below the user range or
  // for an undeclared number.
  if (number == kIndirectType) {
    const int32_t target = ReferenceNumber(element);
    if (target < kFirstUserVariable) return 0;
    const VariableRecord* record = store::VariableAt(target);
    return record ? static_cast<int64_t>(record->type) : 0;
  }
  if (number == kIndirectInteger) {
    int64_t e = 0;
    const VariableRecord* record = Referenced(element, &e);
    if (record == nullptr) return 0;
    if (record->type == VarType::kInteger) return record->ints[e];
    // A real variable read as an integer goes through GetIntegerElement with the variable's
    // number; a text variable reads 0.
    if (record->type == VarType::kReal) return GetIntegerElement(ReferenceNumber(element), e);
    return 0;
  }
  return g_hooks.read_integer ? g_hooks.read_integer(number, element) : 0;
}

double ReadSystemReal(int32_t number, int64_t element) {
  if (number == kIndirectReal) {
    int64_t e = 0;
    const VariableRecord* record = Referenced(element, &e);
    if (record == nullptr) return 0;
    if (record->type == VarType::kReal) return record->reals[e];
    // An integer variable read as real is converted with a plain cast.
    if (record->type == VarType::kInteger) return static_cast<double>(record->ints[e]);
    return 0;
  }
  return g_hooks.read_real ? g_hooks.read_real(number, element) : 0;
}

void ReadSystemText(int32_t number, int64_t element, std::string* out) {
  // Clearing first leaves the empty text on every path that finds no value.
  out->clear();
  if (number == kIndirectText) {
    int64_t e = 0;
    const VariableRecord* record = Referenced(element, &e);
    if (record != nullptr && record->type == VarType::kString) *out = record->texts[e];
    return;
  }
  if (g_hooks.read_text) g_hooks.read_text(number, element, out);
}

bool WriteSystemVariable(int32_t number, int64_t element, const SystemValue& value, int32_t op) {
  SystemWriteResult result = SystemWriteResult::kNoWriteRule;
  if (number == kIndirectInteger || number == kIndirectReal || number == kIndirectText) {
    result = WriteIndirect(number, element, value, op);
  } else if (g_hooks.write) {
    result = g_hooks.write(number, element, value, op);
  }
  if (result == SystemWriteResult::kDone) return true;
  if (result == SystemWriteResult::kFailed) return false;
  // Without a write rule: real system variables ignore the assignment, the others refuse it.
  if (DeclaredType(number) == VarType::kReal) return true;
  runtime::ReportScriptError(kErrorReadOnly);
  return false;
}

}  // namespace corvane::vm
