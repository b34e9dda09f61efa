// Jumps: GOTO, the label lookup and LABELCHECK. Calls are in control_flow_calls.cpp.
#include "runtime/error_report.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/evaluator.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"

namespace corvane::vm {
using namespace flow;

namespace {

constexpr runtime::ErrorId kUnknownLabel = 108180;
constexpr runtime::ErrorId kWrongValueType = 101140;

// The label named by an unresolved record: its text evaluated with integer arithmetic.
int32_t LookUpLabelOfRecord(const script::ArgRecord& record) {
  // One static buffer serves every call; it is emptied first so a lookup never sees the text of an
  // earlier one.
  static char name[kArgumentTextCapacity];
  name[0] = '\0';
  EvalTextBySelector(3, Task()->expression_data + record.expr_offset, record.expr_length, name,
                     sizeof name);
  return LookUpLabel(name);
}

}  // namespace

int32_t LookUpLabel(const char* name) {
  int32_t index = Scripts().find_label(name);
  // Callers only check the sign, so the error is reported here with the name.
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
  // A length at or above kResolvedLabelBias marks a label resolved at load time, with its index in
  // the bits below the bias; a smaller length sends the record's text to a lookup by name.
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
  // Example: a label at block depth 1, reached inside a call whose caller saved block depth 2,
  // puts the task at block depth 3. Outside any call the label's depths are used as they are.
  if (task->call_depth > 0) {
    const CallFrame& caller = task->Call(task->call_depth - 1);
    block_depth += caller.saved_block_depth;
    loop_depth += caller.saved_loop_depth;
  }
  // Both limits are checked before either depth is written, so a rejected jump leaves the task's
  // depths untouched.
  if (loop_depth >= kMaxLoopDepth) return ReportTooDeep(kLoop, kMaxLoopDepth);
  // The block stack has 128 frames: a deeper label could only index past it.
  if (block_depth >= kMaxBlockDepth) return ReportTooDeep(kIf, kMaxBlockDepth);
  task->block_depth = int8_t(block_depth);
  task->loop_depth = int8_t(loop_depth);
  return GoToInstruction(task, *label) ? 0 : -1;
}

int8_t CmdLabelCheck() {
  if (FetchArguments(kLabelCheck) != 0) return -1;
  if (!Given(2)) return 0;
  bool exists = Scripts().find_label(Text(Given(0))) >= 0;
  OutputVariableRef out = OutputVariable(Given(1));
  const VariableRecord* variable = FindVariable(out.number);
  // A missing variable or an element out of range ends the command quietly with 0; only a string
  // variable is an error.
  if (!variable || out.element < 0 || out.element >= variable->element_count) return 0;
  if (variable->type == VarType::kString) {
    runtime::ReportScriptError(kWrongValueType);
    return -1;
  }
  SetElementFromInteger(out.number, out.element, exists ? 1 : 0);
  return 0;
}

}  // namespace corvane::vm
