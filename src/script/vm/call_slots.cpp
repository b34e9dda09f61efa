// Call value slots (call_slots.h).
#include "script/vm/call_slots.h"

#include "script/vm/expr_quick.h"
#include "script/vm/variable_store.h"

namespace corvane::vm {

// The one zero that every slot reads when its level holds no value; slots are only read, so it
// stays 0.
int64_t g_no_call_value = 0;

void RefreshCallSlots(SlotTable* table) {
  table->call_params.clear();
  table->call_results.clear();
  for (VarSlot* slot : table->call_values) {
    // Cleared first, so a slot failing any check below keeps no pointer and element -1.
    slot->ptr = nullptr;
    slot->element = -1;
    const VariableRecord* record = store::VariableAt(slot->number);
    if (record == nullptr || record->type != VarType::kInteger) continue;
    // As the compiled read checks the index against the declaration.
    const int64_t element = expr::OneIndexElementOf(record, &slot->constant);
    // Negative means the declaration refuses the index; the element must also fit the int32_t
    // field.
    if (element < 0 || element > INT32_MAX) continue;
    slot->element = int32_t(element);
    (slot->number == kIntResultVariable ? table->call_results : table->call_params).push_back(slot);
  }
}

void AimCallSlotsWithoutFrame(SlotTable* table) {
  const bool standard = g_call_values_inline;
  for (VarSlot* slot : table->call_values) {
    // Refused slots, or all slots when the reads are not the standard ones, get nullptr.
    slot->ptr = slot->element >= 0 && standard ? &g_no_call_value : nullptr;
  }
}

}  // namespace corvane::vm
