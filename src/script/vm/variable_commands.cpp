// LET and the declaration commands DIMINT, DIMREAL and DIMSTR. Both take record 1 (the target)
// and record 2 (the value) as deferred expressions and evaluate them here, because the target
// is evaluated for the variable it names rather than for its value.
#include "script/vm/variable_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/error_report.h"
#include "script/vm/argument_access.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_quick.h"
#include "script/vm/let_operation.h"
#include "script/vm/script_program.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/task.h"
#include "script/vm/variable_store.h"

namespace corvane::vm {
using namespace let;
namespace {

constexpr runtime::ErrorId kErrorUndefinedVariable = 108010;
constexpr runtime::ErrorId kErrorWrongValueKind = 101140;
constexpr uint32_t kTextCapacity = 4096;

// Record p of the running instruction as a deferred expression; none when the instruction has
// fewer records (the slot would still hold an earlier instruction's argument).
DeferredExpression Record(int position) {
  if (position > Exec().current_arg_count) return {};
  return Deferred(position);
}

// The value record's text, "" when the expression left a number.
std::string_view EvalText(int32_t selector, const DeferredExpression& value) {
  static char buffer[kTextCapacity];
  buffer[0] = '\0';
  const uint32_t length =
      EvalTextBySelector(selector, value.expr, value.length, buffer, kTextCapacity, value.compiled);
  return std::string_view(buffer, length);
}

int64_t Truncate(double value) {
  return (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
             ? static_cast<int64_t>(value)
             : INT64_MIN;
}

// Whole-variable target: every element gets the value, the shape stays.
int8_t AssignWholeVariable(int32_t number, const DeferredExpression& value) {
  if (store::VariableAt(number) == nullptr) {
    runtime::ReportScriptError(kErrorUndefinedVariable);
    return -1;
  }
  const VariableRecord& record = *store::VariableAt(number);
  int32_t dims[kMaxDimensions] = {};
  for (int i = 0; i < record.dim_count; ++i) dims[i] = static_cast<int32_t>(record.dims[i]);
  InitialValue initial;
  switch (record.type) {
    case VarType::kInteger:
      initial.integer =
          EvalIntegerBySelector(value.selector, value.expr, value.length, value.compiled);
      break;
    case VarType::kReal:
      initial.real = EvalRealBySelector(value.selector, value.expr, value.length, value.compiled);
      break;
    case VarType::kString:
      initial.text = EvalText(value.selector, value);
      break;
    default:
      runtime::ReportScriptError(kErrorWrongValueKind);
      return -1;
  }
  if (LastEvaluationFailed()) return -1;
  return DeclareVariable(number, record.type, dims, record.dim_count, initial, record.var_class)
             ? 0
             : -1;
}

int8_t AssignStringElement(int32_t number, int64_t element, int32_t op,
                           const DeferredExpression& value) {
  if (op != kAssign && op != kAdd) {
    runtime::ReportScriptError(kErrorWrongValueKind);
    return -1;
  }
  const std::string_view text = EvalText(value.selector, value);
  if (LastEvaluationFailed()) return -1;
  if (op == kAssign) {
    SetElementFromText(number, element, text);
    return 0;
  }
  VariableRecord& record = *store::VariableAt(number);
  if (!store::InRange(record, element)) return 0;
  std::string& current = record.texts[element];
  if (current.size() + text.size() >= kTextCapacity) return 0;
  if (!GrowTextElement(record, element, current.size() + text.size())) return -1;
  current.append(text);
  return 0;
}

int8_t AssignElement(int32_t number, int64_t element, int32_t op, const DeferredExpression& value) {
  const VariableRecord* record = store::VariableAt(number);
  const VarType type = record ? record->type : VarType::kUndeclared;
  switch (type) {
    case VarType::kInteger: {
      const int64_t v =
          EvalIntegerBySelector(value.selector, value.expr, value.length, value.compiled);
      if (LastEvaluationFailed()) return -1;
      ApplyIntegerOperator(number, element, op, v);
      return 0;
    }
    case VarType::kReal: {
      // Real elements always take the value in real arithmetic.
      const double v = EvalRealRealArith(value.expr, value.length, value.compiled);
      if (LastEvaluationFailed()) return -1;
      ApplyRealOperator(number, element, op, v);
      return 0;
    }
    case VarType::kString:
      return AssignStringElement(number, element, op, value);
    default:
      runtime::ReportScriptError(kErrorWrongValueKind);
      return -1;
  }
}

// A system variable element: the value by the entry matching the declared type, then the
// system variable's write rule.
int8_t AssignSystemVariable(int32_t number, int64_t element, int32_t op,
                            const DeferredExpression& value) {
  const VariableRecord* record = store::VariableAt(number);
  const VarType type = record ? record->type : VarType::kInteger;
  SystemValue system_value;
  if (type == VarType::kReal) {
    system_value.real =
        EvalRealBySelector(value.selector, value.expr, value.length, value.compiled);
  } else if (type == VarType::kString) {
    system_value.text = EvalText(value.selector, value);
  } else {
    system_value.integer =
        EvalIntegerBySelector(value.selector, value.expr, value.length, value.compiled);
  }
  if (LastEvaluationFailed()) return -1;
  return WriteSystemVariable(number, element, system_value, op) ? 0 : -1;
}

// A size written in a script as a 32-bit dimension. Sizes beyond 32 bits are kept beyond the
// limits instead of being cut to their low bits (4294967297 would become 1): a huge size still
// gives 101100, a huge negative one 101110.
int32_t DimensionSize(int64_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

// DIMINT, DIMREAL, DIMSTR: record 1 names the variable and its sizes (evaluated for reference
// only), record 2 gives every element's initial value.
int8_t DeclareFromRecords(int command, VarType type) {
  if (FetchArguments(command) != 0) return -1;
  const DeferredExpression target = Record(1);
  const DeferredExpression value = Record(2);
  if (target.expr == nullptr) return 0;
  SetReferenceOnly(true);
  EvalIntegerIntArith(target.expr, target.length);
  SetReferenceOnly(false);
  if (LastEvaluationFailed()) return -1;
  const int32_t number = LastVariableRecord().number;
  const VariableRecord* record = store::VariableAt(number);
  if (record == nullptr) {
    runtime::ReportScriptError(kErrorUndefinedVariable);
    return -1;
  }
  int32_t dims[kMaxIndices] = {};
  const int dim_count = LastIndexCount();
  for (int i = 0; i < dim_count; ++i) dims[i] = DimensionSize(LastIndexValues()[i]);
  const uint8_t var_class = record->var_class;

  InitialValue initial;
  if (value.expr != nullptr) {
    if (type == VarType::kInteger) {
      initial.integer =
          EvalIntegerBySelector(value.selector, value.expr, value.length, value.compiled);
    } else if (type == VarType::kReal) {
      initial.real = EvalRealBySelector(value.selector, value.expr, value.length, value.compiled);
    } else {
      initial.text = EvalText(3, value);
    }
    if (LastEvaluationFailed()) return -1;
  }
  return DeclareVariable(number, type, dims, dim_count, initial, var_class) ? 0 : -1;
}

}  // namespace

void ApplyIntegerOperator(int32_t number, int64_t element, int32_t op, int64_t value) {
  VariableRecord* record = store::VariableAt(number);
  if (record == nullptr || record->type != VarType::kInteger) return;
  if (!store::InRange(*record, element)) return;
  int64_t result;
  if (IntegerOperation(op, record->ints[element], value, &result)) record->ints[element] = result;
}

void ApplyRealOperator(int32_t number, int64_t element, int32_t op, double value) {
  VariableRecord* record = store::VariableAt(number);
  if (record == nullptr || record->type != VarType::kReal) return;
  if (!store::InRange(*record, element)) return;
  double& current = record->reals[element];
  switch (op) {
    case kAssign:
      current = value;
      return;
    case kAdd:
      current += value;
      return;
    case kSubtract:
      current -= value;
      return;
    case kMultiply:
      current *= value;
      return;
    case kDivide:
      if (value != 0.0) current /= value;
      return;
    case kRemainder:
    case kAnd:
    case kOr:
    case kXor: {
      // Computed on the values truncated toward zero, stored back as a real.
      int64_t result;
      if (IntegerOperation(op, Truncate(current), Truncate(value), &result)) {
        current = static_cast<double>(result);
      }
      return;
    }
    default:
      return;
  }
}

namespace {

// The usual LET: an integer element, named by a plain variable or an element with one literal or
// variable index, given a value in integer arithmetic. Both sides run in their compiled forms;
// false, having changed nothing, when the general path must run (it evaluates both again, with
// their errors). Like IF, it leaves the evaluator's state alone (see QuickIntegerValue).
bool FastIntegerLet(const CompiledExpression& target, const CompiledExpression& value,
                    int32_t value_selector, int32_t op) {
  if (RealArithmeticSelector(value_selector)) return false;
  VariableRecord* record = nullptr;
  int64_t element = 0;
  if (!expr::QuickIntegerTarget(target, &record, &element)) return false;
  int64_t v = 0;
  if (!expr::QuickIntegerValue(value, &v)) return false;
  int64_t& current = record->ints[size_t(element)];
  int64_t result;
  if (IntegerOperation(op, current, v, &result)) current = result;
  return true;
}

// LET with every form of target and value, and their errors.
[[gnu::noinline]] int8_t GeneralLet() {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  const int count = task->arg_counts[exec.current_pc];
  if (count < 1) return 0;
  const script::ArgRecord* records = task->arg_records[exec.current_pc];
  const CompiledExpression* compiled = CompiledRecordsOf(task, exec.current_pc);
  auto record = [&](int i) {
    return DeferredExpression{task->expression_data + records[i].expr_offset,
                              records[i].expr_length, records[i].selector,
                              compiled != nullptr ? compiled + i : nullptr};
  };
  const DeferredExpression target = record(0);
  const DeferredExpression value = count >= 2 ? record(1) : DeferredExpression{};
  const int32_t op = records[0].op;
  EvalIntegerBySelector(target.selector, target.expr, target.length, target.compiled);
  if (LastEvaluationFailed()) return -1;
  const LastVariable& last = LastVariableRecord();
  const int32_t number = last.number;
  const int64_t element = last.element;
  if (number < kFirstUserVariable) {
    if (last.whole) return 0;
    return AssignSystemVariable(number, element, op, value);
  }
  if (last.whole) return AssignWholeVariable(number, value);
  return AssignElement(number, element, op, value);
}

}  // namespace

// LET's two records are deferred and carry no range check, so LET reads them from the running
// instruction itself; going through the argument slots would only copy them.
int8_t CmdLet() {
  const ExecutionContext& exec = Exec();
  const ScriptTask* task = exec.running_task;
  if (task == nullptr || task->arg_records == nullptr) return 0;
  const int32_t pc = exec.current_pc;
  const CompiledExpression* compiled = CompiledRecordsOf(task, pc);
  if (compiled != nullptr && task->arg_counts[pc] >= 2) {
    const script::ArgRecord* records = task->arg_records[pc];
    if (FastIntegerLet(compiled[0], compiled[1], records[1].selector, records[0].op)) return 0;
  }
  return GeneralLet();
}

int8_t CmdDimInt() {
  return DeclareFromRecords(kCommandDimInt, VarType::kInteger);
}
int8_t CmdDimReal() {
  return DeclareFromRecords(kCommandDimReal, VarType::kReal);
}
int8_t CmdDimStr() {
  return DeclareFromRecords(kCommandDimStr, VarType::kString);
}

}  // namespace corvane::vm
