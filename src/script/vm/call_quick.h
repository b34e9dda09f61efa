// The quick paths of GOSUB and RETURN for the usual calls that pass integers (call_sites.h),
// inline for the handlers (control_flow_calls.cpp) and the fast executor, which runs a whole
// call without leaving its loop.
//
// An instruction of the usual form has a CallSite: it needs none of the generic fetch, no label
// text, no range check (the integer values carry none), no presence map. The values are computed
// first, by reads that change nothing, and then written in place: only the values the frame's
// side may hold from before are reset. Anything the compiled forms cannot vouch for leaves
// everything as it was, and the generic handler runs the instruction from the start with its
// errors.
#pragma once
#include <cstdint>

#include "script/format/command_defs.h"
#include "script/vm/call_sites.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_slots.h"
#include "script/vm/script_files.h"
#include "script/vm/task.h"

namespace corvane::vm::calls {

// True when every integer value of the command is numeric and unchecked, and so is argument
// other_id (-1: none). The command table is fixed data, so a yes is kept; a no (no table yet) is
// asked again next time.
bool CheckIntegersUnchecked(int command, int int_base, int other_id, bool* known);
[[gnu::always_inline]] inline bool IntegersUnchecked(int command, int int_base, int other_id,
                                                     bool* known) {
  return *known || CheckIntegersUnchecked(command, int_base, other_id, known);
}

inline const CallSite* CallSiteAt(const ScriptTask* task, int32_t pc) {
  return task->call_sites != nullptr ? task->call_sites[pc] : nullptr;
}

// The site's values, all or none.
[[gnu::always_inline]] inline bool ComputeValues(const CallSite& site, int64_t* values) {
  if (!expr::g_compiled_forms_enabled) return false;
  const CompiledExpression* value = site.values;
  for (int k = 0; k < site.value_count; ++k, ++value) {
    const bool computed = expr::QuickIntegerValue(*value, &values[k]);
    if (!computed) return false;
  }
  return true;
}

// The site's values in the fast executor: each by its register code over the script's slots
// (whose call value slots the executor keeps aimed), and by its compiled form when the code
// gives way or has none.
[[gnu::always_inline]] inline bool ComputeValuesInExecutor(const CallSite& site, int64_t* values) {
  for (int k = 0; k < site.value_count; ++k) {
    if (const VarSlot* left = site.left[k]; left != nullptr && left->ptr != nullptr) {
      const VarSlot* right = site.right[k];
      if (right == nullptr) {
        values[k] = *left->ptr;
        continue;
      }
      if (right->ptr != nullptr) {
        values[k] = expr::ApplyIntAction(IntAction(site.action[k]), *left->ptr, *right->ptr);
        continue;
      }
    }
    const RegInstr* code = site.code[k];
    if (code != nullptr && RunRegCode(code, &values[k])) continue;
    if (!expr::QuickIntegerValue(site.values[k], &values[k])) return false;
  }
  return true;
}

// Before a call's integers are stored: the values of the side that may hold something and that
// the call does not overwrite go back to the reset state. Rare (a call after one of another
// form), so kept out of the quick paths.
[[gnu::cold]] void ResetBeforeIntegers(CallFrame& frame, bool results, uint32_t given);

// Frame `depth` of the task, allocated the first time (out of line).
[[gnu::always_inline]] inline CallFrame& FrameAt(ScriptTask* task, int depth) {
  CallFrame* frame = task->call_stack[depth].get();
  return frame != nullptr ? *frame : task->Call(depth);
}

// The values computed for a site into one side of a frame (the parameters a GOSUB passes or the
// results a RETURN gives back), with its counts: exactly the state the generic copy leaves, with
// only the values that side may hold from before reset.
template <bool kResults>
[[gnu::always_inline]] inline void StoreValues(CallFrame& frame, const CallSite& site,
                                               const int64_t* values) {
  CallValueFlags& int_flags = kResults ? frame.int_result_flags : frame.int_param_flags;
  int_flags.count = site.ints;
  (kResults ? frame.real_result_flags : frame.real_param_flags).count = site.reals;
  (kResults ? frame.string_result_flags : frame.string_param_flags).count = site.strings;
  // A GOSUB with its label alone and a RETURN without values leave the previous values.
  const int n = site.value_count;
  if (n == 0) return;
  CallValueLive& live = kResults ? frame.result_live : frame.param_live;
  if (((live.ints & ~site.given) | live.reals | live.strings) != 0) {
    ResetBeforeIntegers(frame, kResults, site.given);
  }
  // Local pointers: the flags are bytes, which the compiler must assume alias everything.
  int64_t* const ints = kResults ? frame.int_results : frame.int_params;
  uint8_t* const given = int_flags.given;
  if (site.dense) {
    for (int k = 0; k < n; ++k) {
      ints[k + 1] = values[k];
      given[k + 1] = 1;
    }
  } else {
    for (int k = 0; k < n; ++k) {
      ints[site.number[k]] = values[k];
      given[site.number[k]] = 1;
    }
  }
  live.ints = site.given;
}

// A call made from instruction pc goes one level deeper; the caller's frame keeps where to
// return to and the block and loop depths to restore there.
inline void EnterCall(ScriptTask* task, CallFrame& caller, int32_t pc) {
  caller.return_pc = pc + 1;
  caller.return_script = task->script_number;
  caller.call_line = task->line_numbers ? task->line_numbers[pc] : 0;
  caller.saved_block_depth = uint8_t(task->block_depth);
  caller.saved_loop_depth = uint8_t(task->loop_depth);
  task->call_depth = int8_t(task->call_depth + 1);
}

// GOSUB by the quick path, up to the jump: the label to go to, or nullptr, having changed
// nothing, when the generic handler must run it (and, with same_script_only, when the label
// lies in another script).
template <bool kInExecutor>
[[gnu::always_inline]] inline const script::LabelRecord* QuickGosub(ScriptTask* task, int32_t pc) {
  constexpr bool same_script_only = kInExecutor;
  static bool known = false;
  const CallSite* site = CallSiteAt(task, pc);
  if (site == nullptr || !IntegersUnchecked(flow::kGosub, kParamIntBase, 0, &known)) return nullptr;
  const int depth = task->call_depth;
  if (depth + 1 >= kMaxCallDepth) return nullptr;
  int64_t values[kCallSiteValueCount];
  if (!(kInExecutor ? ComputeValuesInExecutor(*site, values) : ComputeValues(*site, values))) {
    return nullptr;
  }
  const script::LabelRecord* label =
      g_scripts_from_files ? script::LoadedLabel(site->label) : Scripts().label(site->label);
  if (!label || (same_script_only && label->script != task->script_number)) return nullptr;

  StoreValues<false>(FrameAt(task, depth + 1), *site, values);
  EnterCall(task, FrameAt(task, depth), pc);
  return label;
}

// RETURN by the quick path, up to the jump back: the caller's frame, or nullptr, having changed
// nothing, when the generic handler must run it (and, with same_script_only, when the call was
// made from another script).
template <bool kInExecutor>
[[gnu::always_inline]] inline CallFrame* QuickReturn(ScriptTask* task, int32_t pc) {
  constexpr bool same_script_only = kInExecutor;
  static bool known = false;
  const CallSite* site = CallSiteAt(task, pc);
  if (site == nullptr || !IntegersUnchecked(flow::kReturn, kResultIntBase, -1, &known))
    return nullptr;
  const int depth = task->call_depth;
  if (depth <= 0) return nullptr;
  if (same_script_only && (!task->call_stack[depth - 1] ||
                           task->call_stack[depth - 1]->return_script != task->script_number)) {
    return nullptr;
  }
  int64_t values[kCallSiteValueCount];
  if (!(kInExecutor ? ComputeValuesInExecutor(*site, values) : ComputeValues(*site, values))) {
    return nullptr;
  }
  CallFrame& caller = FrameAt(task, depth - 1);
  StoreValues<true>(caller, *site, values);
  return &caller;
}

// GOSUB and RETURN in the fast executor, for calls inside the running script: true with the
// call or the return done and task->pc at the next instruction; false, having changed nothing,
// when the handler must run it.
[[gnu::always_inline]] inline bool FastGosub(ScriptTask* task, int32_t pc) {
  const script::LabelRecord* target = QuickGosub<true>(task, pc);
  if (target == nullptr) return false;
  task->pc = target->instruction;
  return true;
}

[[gnu::always_inline]] inline bool FastReturn(ScriptTask* task, int32_t pc) {
  const CallFrame* caller = QuickReturn<true>(task, pc);
  if (caller == nullptr) return false;
  --task->call_depth;
  task->pc = caller->return_pc;
  return true;
}

}  // namespace corvane::vm::calls
