// Calls: GOSUB with parameters and RETURN with results, by the generic handlers and by the quick
// paths for the usual calls that pass integers.
#include <cstdint>
#include <string>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/vm/call_quick.h"
#include "script/vm/call_sites.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_slots.h"
#include "script/vm/script_files.h"

namespace corvane::vm {
using namespace flow;

namespace {

constexpr runtime::ErrorId kUnknownLabel = 108180;

// Argument ids of the other call values (the integers' are in call_sites.h).
constexpr int kParamRealBase = 17, kParamStringBase = 33;
constexpr int kResultRealBase = 16, kResultStringBase = 32;

// One side of a frame: the parameters of the level it enters, or the results returned into it.
struct CallValueTargets {
  int64_t* ints;
  double* reals;
  std::string* strings;
  CallValueFlags *int_flags, *real_flags, *string_flags;
  CallValueLive* live;
};

CallValueTargets ParametersOf(CallFrame& f) {
  return {f.int_params,        f.real_params,         f.string_params, &f.int_param_flags,
          &f.real_param_flags, &f.string_param_flags, &f.param_live};
}
CallValueTargets ResultsOf(CallFrame& f) {
  return {f.int_results,        f.real_results,         f.string_results, &f.int_result_flags,
          &f.real_result_flags, &f.string_result_flags, &f.result_live};
}

void SetCounts(const CallValueTargets& to, CallCounts counts) {
  to.int_flags->count = counts.ints;
  to.real_flags->count = counts.reals;
  to.string_flags->count = counts.strings;
}

// Lowest value number in a live mask, which is not empty.
inline int NextValue(uint32_t mask) {
  return __builtin_ctz(mask);
}

// Values in `mask` back to the reset state: zero, the empty text (whose buffer is kept for the
// next call), not given.
void ResetIntegers(const CallValueTargets& to, uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const int i = NextValue(mask);
    to.ints[i] = 0;
    to.int_flags->given[i] = 0;
  }
}
void ResetReals(const CallValueTargets& to, uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const int i = NextValue(mask);
    to.reals[i] = 0.0;
    to.real_flags->given[i] = 0;
  }
}
void ResetTexts(const CallValueTargets& to, uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const int i = NextValue(mask);
    to.strings[i].clear();
    to.string_flags->given[i] = 0;
  }
}

// Every value of the side starts absent: zero, empty, not given. Only the live ones can be
// anything else.
void ResetCallValues(const CallValueTargets& to) {
  CallValueLive& live = *to.live;
  if (live.ints != 0) ResetIntegers(to, live.ints);
  if (live.reals != 0) ResetReals(to, live.reals);
  if (live.strings != 0) ResetTexts(to, live.strings);
  live = CallValueLive{};
}

// Copies the fetched arguments into a frame's parameters or results: value i (1..16) of each
// kind from the argument id base + i - 1, with its presence flag. Every value starts absent;
// then the positions the fetch filled are walked once (a position counts for its id only when
// it is the one Given names), and the real values, evaluated here, are evaluated in the order of
// their numbers.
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
      to.live->ints |= 1u << i;
    } else if (id >= real_base && id < real_base + kCallValueCount) {
      reals_given |= 1u << (id - real_base + 1);
    } else if (id >= string_base && id < string_base + kCallValueCount) {
      const int i = id - string_base + 1;
      to.strings[i].assign(Text(position), TextLength(position));
      to.string_flags->given[i] = 1;
      to.live->strings |= 1u << i;
    }
  }
  for (; reals_given != 0; reals_given &= reals_given - 1) {
    const int i = NextValue(reals_given);
    const DeferredExpression expr = Deferred(Given(real_base + i - 1));
    to.reals[i] = expr.expr ? EvalRealRealArith(expr.expr, expr.length, expr.compiled) : 0.0;
    to.real_flags->given[i] = 1;
    to.live->reals |= 1u << i;
  }
}

// --- Calls whose values are all integers --------------------------------------------------------
//
// An instruction of the usual form has a CallSite (call_sites.h): it needs none of the generic
// fetch, no label text, no range check (the integer values carry none), no presence map. The
// values are computed first, by reads that change nothing, and then written in place: only the
// values the frame's side may hold from before are reset. Anything the compiled forms cannot
// vouch for leaves everything as it was, and the generic handler runs the instruction from the
// start with its errors.

}  // namespace

namespace calls {

bool CheckIntegersUnchecked(int command, int int_base, int other_id, bool* known) {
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

void ResetBeforeIntegers(CallFrame& frame, bool results, uint32_t given) {
  const CallValueTargets to = results ? ResultsOf(frame) : ParametersOf(frame);
  CallValueLive& live = *to.live;
  ResetIntegers(to, live.ints & ~given);
  ResetReals(to, live.reals);
  ResetTexts(to, live.strings);
  live.ints &= given;
  live.reals = 0;
  live.strings = 0;
}

}  // namespace calls

namespace {
using calls::QuickGosub;
using calls::QuickReturn;

// Goes back to where the call was made. False after the loader reported why the script is gone.
bool ReturnTo(ScriptTask* task, const CallFrame& caller) {
  --task->call_depth;
  if (caller.return_script != task->script_number) {
    if (!SwitchScript(task, caller.return_script)) return false;
  }
  task->pc = caller.return_pc;
  return true;
}

}  // namespace

int8_t CmdGosub() {
  ScriptTask* const running = Task();
  if (const script::LabelRecord* target = QuickGosub<false>(running, Exec().current_pc)) {
    return GoToInstruction(running, *target) ? 0 : -1;
  }
  if (FetchArgumentsForCall(kGosub) != 0) return -1;
  ExecutionContext& exec = Exec();
  ScriptTask* task = Task();
  int depth = task->call_depth;
  if (depth + 1 >= kMaxCallDepth) return ReportTooDeep(kGosub, kMaxCallDepth);

  const CallValueTargets params = ParametersOf(task->Call(depth + 1));
  SetCounts(params, UnpackCallCounts(task->descriptors[exec.current_pc]));
  int label_position = Given(0);
  bool only_label = exec.current_arg_count == 1 && label_position == 1;
  if (!only_label) CopyCallValues(params, kParamIntBase, kParamRealBase, kParamStringBase);

  // A label resolved at load time sits in bytes 2..3 of its record; 0 means unresolved.
  int32_t index = label_position ? Record(label_position)->gosub_label() : 0;
  if (index == 0) index = LookUpLabel(Text(label_position));
  if (index < 0) return -1;
  const script::LabelRecord* label = Scripts().label(index);
  if (!label) {
    runtime::ReportScriptError(kUnknownLabel, true, {Text(label_position)});
    return -1;
  }

  calls::EnterCall(task, task->Call(depth), exec.current_pc);
  return GoToInstruction(task, *label) ? 0 : -1;
}

int8_t CmdReturn() {
  if (const CallFrame* caller = QuickReturn<false>(Task(), Exec().current_pc)) {
    return ReturnTo(Task(), *caller) ? 0 : -1;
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
  const CallValueTargets results = ResultsOf(caller);
  SetCounts(results, UnpackCallCounts(task->descriptors[exec.current_pc]));
  if (exec.current_arg_count > 0) {
    CopyCallValues(results, kResultIntBase, kResultRealBase, kResultStringBase);
  }
  return ReturnTo(task, caller) ? 0 : -1;
}

}  // namespace corvane::vm
