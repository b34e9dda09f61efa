// param_int[k] and result_int[k] at a literal index as variable slots of the fast executor
// (expr_slots.h): calls pass and return their values through them on every pass, and a slot
// read costs a pointer load where the system variable's read checks the declaration and finds
// the frame every time.
//
// Whether element k may be read inline depends on the declaration of 53 or 60 (an integer
// variable whose dimensions hold k), which changes only with the variable storage: it is decided
// when the slot table is filled (RefreshCallSlots). Where the value lies depends on the running
// task's call depth and the level's counts, which change only with calls and returns: the slots
// are aimed when the executor starts and after every call and return it runs (AimCallSlots).
// The executor runs no handler, so nothing else can move them in between.
#pragma once
#include <cstdint>

#include "script/vm/call_values.h"
#include "script/vm/expr_slot_types.h"
#include "script/vm/task.h"

namespace corvane::vm {

// What a call value slot points at when the level holds no such value (no frame yet, or the
// element past the level's count): never written, as slots that are written are variables.
extern int64_t g_no_call_value;

// After the variable storage changed: each call value slot's element (the one its literal index
// names, when the variable is declared as integers and its dimensions hold it, otherwise -1),
// the lists of those to aim, and every pointer cleared until the slots are aimed.
void RefreshCallSlots(SlotTable* table);

// The slots of the frame's values of one kind: element e at `values[e]` while e <= the count
// (never past the 16 values a frame holds), and reading 0 past it, as RunningCallInteger reads.
[[gnu::always_inline]] inline void AimCallList(const std::vector<VarSlot*>& list,
                                               const int64_t* values, uint8_t count) {
  const uint32_t last = count < uint8_t(kCallValueCount) ? count : uint32_t(kCallValueCount);
  for (VarSlot* slot : list) {
    const uint32_t element = static_cast<uint32_t>(slot->element);
    slot->ptr = element <= last ? const_cast<int64_t*>(values + element) : &g_no_call_value;
  }
}

// The aiming when the level has no frame (every usable slot reads 0) or the reads are not the
// standard ones (no slot is usable).
void AimCallSlotsWithoutFrame(SlotTable* table);

// Points every call value slot at the value of the task's current level (nullptr while the
// declaration refuses the element or the reads are not the standard ones).
[[gnu::always_inline]] inline void AimCallSlotsNow(SlotTable* table, const ScriptTask* task) {
  const CallFrame* frame = nullptr;
  if (task != nullptr) {
    const uint32_t depth = static_cast<uint32_t>(int32_t(task->call_depth));
    if (depth < uint32_t(kMaxCallDepth)) frame = task->call_stack[depth].get();
  }
  if (frame == nullptr || !g_call_values_inline) {
    AimCallSlotsWithoutFrame(table);
    return;
  }
  AimCallList(table->call_params, frame->int_params, frame->int_param_flags.count);
  AimCallList(table->call_results, frame->int_results, frame->int_result_flags.count);
}
[[gnu::always_inline]] inline void AimCallSlots(SlotTable* table, const ScriptTask* task) {
  if (!table->call_values.empty()) AimCallSlotsNow(table, task);
}

}  // namespace corvane::vm
