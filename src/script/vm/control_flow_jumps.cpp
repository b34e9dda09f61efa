// Jumps and calls: GOTO, GOSUB with parameters, RETURN with results, and LABELCHECK.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_quick.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"

namespace corvane::vm {
using namespace flow;

namespace {

constexpr runtime::ErrorId kUnknownLabel = 108180;
constexpr runtime::ErrorId kWrongValueType = 101140;

// Argument ids of the call values: GOSUB parameters start at id 1, RETURN results at id 0.
constexpr int kParamIntBase = 1, kParamRealBase = 17, kParamStringBase = 33;
constexpr int kResultIntBase = 0, kResultRealBase = 16, kResultStringBase = 32;

// The counts packed into a GOSUB or RETURN descriptor.
struct CallCounts {
  uint8_t ints, reals, strings;
};
CallCounts UnpackDescriptor(uint16_t d) {
  return CallCounts{uint8_t((d >> 3) & 0x1F), uint8_t((d & 0x07) * 4 + ((d >> 14) & 0x03)),
                    uint8_t((d >> 9) & 0x1F)};
}

// The label named by an unresolved record: its text evaluated with integer arithmetic.
int32_t LookUpLabelOfRecord(const script::ArgRecord& record) {
  static char name[kArgumentTextCapacity];
  name[0] = '\0';
  EvalTextBySelector(3, Task()->expression_data + record.expr_offset, record.expr_length, name,
                     sizeof name);
  return LookUpLabel(name);
}

struct CallValueTargets {
  int64_t* ints;
  double* reals;
  std::string* strings;
  CallValueFlags *int_flags, *real_flags, *string_flags;
};

// Every value of a frame's parameters or results starts absent: zero, empty, not given. Texts
// are only ever written by a call or return that marks them given, so only those can hold text.
void ResetCallValues(const CallValueTargets& to) {
  uint64_t texts_given[2];
  std::memcpy(texts_given, to.string_flags->given + 1, sizeof texts_given);
  if ((texts_given[0] | texts_given[1]) != 0) {
    for (int i = 1; i <= kCallValueCount; ++i) {
      if (!to.strings[i].empty()) to.strings[i].clear();
    }
  }
  // Copies of zero blocks (zero bits are 0 and 0.0): a few vector moves, where a fill of this
  // size becomes a string instruction with a slow start.
  static constexpr uint64_t kZeros[kCallValueCount] = {};
  std::memcpy(to.ints + 1, kZeros, sizeof kZeros);
  std::memcpy(to.reals + 1, kZeros, sizeof kZeros);
  std::memset(to.int_flags->given + 1, 0, kCallValueCount);
  std::memset(to.real_flags->given + 1, 0, kCallValueCount);
  std::memset(to.string_flags->given + 1, 0, kCallValueCount);
}

// Copies the fetched arguments into a frame's parameters or results: value i (1..16) of each
// kind from the argument id base + i - 1, with its presence flag. An absent text is emptied, so
// the buffer is kept for the next call. Every value starts absent; then the positions the fetch
// filled are walked once (a position counts for its id only when it is the one Given names),
// and the real values, evaluated here, are evaluated in the order of their numbers.
void CopyCallValues(const CallValueTargets& to, int int_base, int real_base, int string_base) {
  ResetCallValues(to);
  uint32_t reals_given = 0;  // bit i: real value i
  const int count = Exec().current_arg_count;
  for (int position = 1; position <= count; ++position) {
    const int id = ArgumentId(position);
    if (Given(id) != position) continue;
    if (id >= int_base && id < int_base + kCallValueCount) {
      const int i = id - int_base + 1;
      to.ints[i] = Integer(position);
      to.int_flags->given[i] = 1;
    } else if (id >= real_base && id < real_base + kCallValueCount) {
      reals_given |= 1u << (id - real_base + 1);
    } else if (id >= string_base && id < string_base + kCallValueCount) {
      const int i = id - string_base + 1;
      to.strings[i].assign(Text(position), TextLength(position));
      to.string_flags->given[i] = 1;
    }
  }
  for (int i = 1; reals_given != 0 && i <= kCallValueCount; ++i) {
    if ((reals_given & (1u << i)) == 0) continue;
    reals_given &= ~(1u << i);
    const DeferredExpression expr = Deferred(Given(real_base + i - 1));
    to.reals[i] = expr.expr ? EvalRealRealArith(expr.expr, expr.length, expr.compiled) : 0.0;
    to.real_flags->given[i] = 1;
  }
}

// --- Calls whose values are all integers --------------------------------------------------------
//
// The usual GOSUB names a label resolved at load time and passes integers; the usual RETURN
// gives integers back. When each value is a compiled expression in integer arithmetic and each
// number appears once, in increasing order, the call needs none of the generic fetch: no label
// text, no range check (the integer values carry none), no presence map. The values are computed
// first, by reads that change nothing; anything else, or anything the compiled forms cannot
// vouch for, leaves everything as it was and the generic handler runs the instruction from the
// start with its errors.

// The integer values of one call: number[k] (1..16) gets value[k].
struct QuickValues {
  int count = 0;
  uint8_t number[kCallValueCount];
  int64_t value[kCallValueCount];
};

// True when every integer value of the command is numeric and unchecked, and so is argument
// other_id (-1: none). The command table is fixed data, so a yes is kept; a no (no table yet) is
// asked again next time.
bool IntegersUnchecked(int command, int int_base, int other_id, bool* known) {
  if (*known) return true;
  if (other_id >= 0 && script::ArgumentCheckCode(command, other_id) != 0) return false;
  for (int i = 0; i < kCallValueCount; ++i) {
    if (script::ArgumentValueKind(command, int_base + i) != 0 ||
        script::ArgumentCheckCode(command, int_base + i) != 0) {
      return false;
    }
  }
  *known = true;
  return true;
}

// Reads records [first, count) as integer values with ids int_base..int_base + 15.
bool QuickIntegerValues(const script::ArgRecord* records, const CompiledExpression* compiled,
                        int first, int count, int int_base, QuickValues* out) {
  if (count - first > kCallValueCount) return false;
  int previous = 0;
  for (int p = first; p < count; ++p) {
    const script::ArgRecord& record = records[p];
    const int number = int(record.arg_id) - int_base + 1;
    if (number <= previous || number > kCallValueCount) return false;
    if (RealArithmeticSelector(record.selector)) return false;
    if (!expr::QuickIntegerValue(compiled[p], &out->value[out->count])) return false;
    out->number[out->count++] = uint8_t(number);
    previous = number;
  }
  return true;
}

void StoreQuickValues(const CallValueTargets& to, const QuickValues& values) {
  ResetCallValues(to);
  for (int k = 0; k < values.count; ++k) {
    to.ints[values.number[k]] = values.value[k];
    to.int_flags->given[values.number[k]] = 1;
  }
}

void SetCounts(CallValueFlags* ints, CallValueFlags* reals, CallValueFlags* strings,
               uint16_t descriptor) {
  const CallCounts counts = UnpackDescriptor(descriptor);
  ints->count = counts.ints;
  reals->count = counts.reals;
  strings->count = counts.strings;
}

// GOSUB by the quick path, up to the jump: the label to go to, or nullptr, having changed
// nothing, when the generic handler must run it (and, with same_script_only, when the label
// lies in another script).
const script::LabelRecord* QuickGosub(ScriptTask* task, int32_t pc, bool same_script_only) {
  static bool known = false;
  const bool unchecked = IntegersUnchecked(kGosub, kParamIntBase, 0, &known);
  const CompiledExpression* compiled = CompiledRecordsOf(task, pc);
  const int count = task->arg_counts[pc];
  if (!unchecked || compiled == nullptr || task->arg_records == nullptr || count < 1)
    return nullptr;
  const script::ArgRecord* records = task->arg_records[pc];
  const int32_t index = records[0].gosub_label();
  if (records[0].arg_id != 0 || index == 0) return nullptr;
  QuickValues values;
  if (!QuickIntegerValues(records, compiled, 1, count, kParamIntBase, &values)) return nullptr;
  const int depth = task->call_depth;
  if (depth + 1 >= kMaxCallDepth) return nullptr;
  const script::LabelRecord* label = Scripts().label(index);
  if (!label || (same_script_only && label->script != task->script_number)) return nullptr;

  CallFrame& callee = task->Call(depth + 1);
  SetCounts(&callee.int_param_flags, &callee.real_param_flags, &callee.string_param_flags,
            task->descriptors[pc]);
  if (count > 1) {
    StoreQuickValues(
        {callee.int_params, callee.real_params, callee.string_params, &callee.int_param_flags,
         &callee.real_param_flags, &callee.string_param_flags},
        values);
  }
  CallFrame& caller = task->Call(depth);
  caller.return_pc = pc + 1;
  caller.return_script = task->script_number;
  caller.call_line = task->line_numbers ? task->line_numbers[pc] : 0;
  caller.saved_block_depth = uint8_t(task->block_depth);
  caller.saved_loop_depth = uint8_t(task->loop_depth);
  task->call_depth = int8_t(depth + 1);
  return label;
}

// RETURN by the quick path, up to the jump back; false, having changed nothing, when the generic
// handler must run it.
bool QuickReturn(ScriptTask* task, int32_t pc, CallFrame** caller_out) {
  static bool known = false;
  const bool unchecked = IntegersUnchecked(kReturn, kResultIntBase, -1, &known);
  const CompiledExpression* compiled = CompiledRecordsOf(task, pc);
  if (!unchecked || compiled == nullptr || task->arg_records == nullptr) return false;
  if (task->call_depth <= 0) return false;
  const int count = task->arg_counts[pc];
  QuickValues values;
  if (!QuickIntegerValues(task->arg_records[pc], compiled, 0, count, kResultIntBase, &values)) {
    return false;
  }
  CallFrame& caller = task->Call(task->call_depth - 1);
  SetCounts(&caller.int_result_flags, &caller.real_result_flags, &caller.string_result_flags,
            task->descriptors[pc]);
  if (count > 0) {
    StoreQuickValues(
        {caller.int_results, caller.real_results, caller.string_results, &caller.int_result_flags,
         &caller.real_result_flags, &caller.string_result_flags},
        values);
  }
  *caller_out = &caller;
  return true;
}

// Goes back to where the call was made. False after the loader reported why the script is gone.
bool ReturnTo(ScriptTask* task, const CallFrame& caller) {
  --task->call_depth;
  if (caller.return_script != task->script_number) {
    if (!SwitchScript(task, caller.return_script)) return false;
  }
  task->pc = caller.return_pc;
  return true;
}

// Moves the task to a label's instruction, switching script when it lies in another one.
bool GoToInstruction(ScriptTask* task, const script::LabelRecord& label) {
  if (label.script != task->script_number) {
    if (!SwitchScript(task, label.script)) return false;
  }
  task->pc = label.instruction;
  return true;
}

}  // namespace

bool FastGosub(ScriptTask* task, int32_t pc) {
  const script::LabelRecord* target = QuickGosub(task, pc, true);
  if (target == nullptr) return false;
  task->pc = target->instruction;
  return true;
}

bool FastReturn(ScriptTask* task, int32_t pc) {
  const int depth = task->call_depth;
  if (depth <= 0 || !task->call_stack[depth - 1] ||
      task->call_stack[depth - 1]->return_script != task->script_number) {
    return false;
  }
  CallFrame* caller = nullptr;
  if (!QuickReturn(task, pc, &caller)) return false;
  --task->call_depth;
  task->pc = caller->return_pc;
  return true;
}

int32_t LookUpLabel(const char* name) {
  int32_t index = Scripts().find_label(name);
  if (index < 0) runtime::ReportScriptError(kUnknownLabel, true, {name});
  return index;
}

int8_t CmdGoto() {
  ScriptTask* task = Task();
  const script::ArgRecord* record = Record(1);
  if (!record) {
    runtime::ReportScriptError(kUnknownLabel, true, {""});
    return -1;
  }
  int32_t index = record->expr_length >= script::kResolvedLabelBias
                      ? int32_t(record->expr_length & (script::kResolvedLabelBias - 1))
                      : LookUpLabelOfRecord(*record);
  if (index < 0) return -1;
  const script::LabelRecord* label = Scripts().label(index);
  if (!label) {
    runtime::ReportScriptError(kUnknownLabel, true, {""});
    return -1;
  }
  // Label depths count from the level of the current call.
  int block_depth = label->block_depth, loop_depth = label->loop_depth;
  if (task->call_depth > 0) {
    const CallFrame& caller = task->Call(task->call_depth - 1);
    block_depth += caller.saved_block_depth;
    loop_depth += caller.saved_loop_depth;
  }
  if (loop_depth >= kMaxLoopDepth) return ReportTooDeep(kLoop, kMaxLoopDepth);
  // The block stack has 128 frames: a deeper label could only index past it.
  if (block_depth >= kMaxBlockDepth) return ReportTooDeep(kIf, kMaxBlockDepth);
  task->block_depth = int8_t(block_depth);
  task->loop_depth = int8_t(loop_depth);
  return GoToInstruction(task, *label) ? 0 : -1;
}

int8_t CmdGosub() {
  ScriptTask* const running = Task();
  if (const script::LabelRecord* target = QuickGosub(running, Exec().current_pc, false)) {
    return GoToInstruction(running, *target) ? 0 : -1;
  }
  if (FetchArgumentsForCall(kGosub) != 0) return -1;
  ExecutionContext& exec = Exec();
  ScriptTask* task = Task();
  int depth = task->call_depth;
  if (depth + 1 >= kMaxCallDepth) return ReportTooDeep(kGosub, kMaxCallDepth);

  CallFrame& callee = task->Call(depth + 1);
  CallCounts counts = UnpackDescriptor(task->descriptors[exec.current_pc]);
  callee.int_param_flags.count = counts.ints;
  callee.real_param_flags.count = counts.reals;
  callee.string_param_flags.count = counts.strings;
  int label_position = Given(0);
  bool only_label = exec.current_arg_count == 1 && label_position == 1;
  if (!only_label) {
    CopyCallValues({callee.int_params, callee.real_params, callee.string_params,
                    &callee.int_param_flags, &callee.real_param_flags, &callee.string_param_flags},
                   kParamIntBase, kParamRealBase, kParamStringBase);
  }

  // A label resolved at load time sits in bytes 2..3 of its record; 0 means unresolved.
  int32_t index = label_position ? Record(label_position)->gosub_label() : 0;
  if (index == 0) index = LookUpLabel(Text(label_position));
  if (index < 0) return -1;
  const script::LabelRecord* label = Scripts().label(index);
  if (!label) {
    runtime::ReportScriptError(kUnknownLabel, true, {Text(label_position)});
    return -1;
  }

  CallFrame& caller = task->Call(depth);
  caller.return_pc = exec.current_pc + 1;
  caller.return_script = task->script_number;
  caller.call_line = task->line_numbers ? task->line_numbers[exec.current_pc] : 0;
  caller.saved_block_depth = uint8_t(task->block_depth);
  caller.saved_loop_depth = uint8_t(task->loop_depth);
  task->call_depth = int8_t(depth + 1);
  return GoToInstruction(task, *label) ? 0 : -1;
}

int8_t CmdReturn() {
  CallFrame* quick_caller = nullptr;
  if (QuickReturn(Task(), Exec().current_pc, &quick_caller)) {
    return ReturnTo(Task(), *quick_caller) ? 0 : -1;
  }
  if (FetchArguments(kReturn) != 0) return -1;
  ExecutionContext& exec = Exec();
  ScriptTask* task = Task();
  if (task->call_depth <= 0) {
    if (task->system_task) {
      ReportUnmatched(kReturn, kGosub);
    } else {
      EndTask(exec.running_node);  // a task started at a label ends with its RETURN
    }
    return -1;
  }
  CallFrame& caller = task->Call(task->call_depth - 1);
  CallCounts counts = UnpackDescriptor(task->descriptors[exec.current_pc]);
  caller.int_result_flags.count = counts.ints;
  caller.real_result_flags.count = counts.reals;
  caller.string_result_flags.count = counts.strings;
  if (exec.current_arg_count > 0) {
    CopyCallValues(
        {caller.int_results, caller.real_results, caller.string_results, &caller.int_result_flags,
         &caller.real_result_flags, &caller.string_result_flags},
        kResultIntBase, kResultRealBase, kResultStringBase);
  }
  return ReturnTo(task, caller) ? 0 : -1;
}

int8_t CmdLabelCheck() {
  if (FetchArguments(kLabelCheck) != 0) return -1;
  if (!Given(2)) return 0;
  bool exists = Scripts().find_label(Text(Given(0))) >= 0;
  OutputVariableRef out = OutputVariable(Given(1));
  const VariableRecord* variable = FindVariable(out.number);
  if (!variable || out.element < 0 || out.element >= variable->element_count) return 0;
  if (variable->type == VarType::kString) {
    runtime::ReportScriptError(kWrongValueType);
    return -1;
  }
  SetElementFromInteger(out.number, out.element, exists ? 1 : 0);
  return 0;
}

}  // namespace corvane::vm
