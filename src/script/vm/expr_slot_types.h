// The records of variable slots and register code (expr_slots.h), kept apart so that the
// compiled script can hold them.
#pragma once
#include <cstdint>
#include <vector>

namespace corvane::vm {

// kCallValue: param_int[k] or result_int[k] at a literal index k, the running task's current
// call level (call_slots.h).
enum class SlotKind : uint8_t { kVariable, kConstant, kLoopPass, kCallValue };

struct VarSlot {
  int64_t* ptr = nullptr;  // the value (an array's element 0); nullptr: not usable now
  uint32_t bound = 0;      // a one-dimensional integer array's element count; otherwise 0
  SlotKind kind = SlotKind::kVariable;
  int32_t number = 0;    // kVariable; kCallValue: 53 or 60
  int32_t element = -1;  // kCallValue: the element the index names, -1 while the variable refuses
  int64_t constant = 0;  // kConstant: what ptr points at; kCallValue: the literal index
};

struct SlotTable {
  uint64_t generation = 0;         // of the variable storage the pointers were taken from
  bool loop_pass_integer = false;  // variable 48 is declared as an integer
  VarSlot* loop_pass = nullptr;    // the entry of the loop pass counter, if any
  // The kCallValue entries (call_slots.h); of those whose element the declarations allow, the
  // parameters and the results, aimed after every call and return.
  std::vector<VarSlot*> call_values, call_params, call_results;
  std::vector<VarSlot> slots;      // never resized once the script's code is built
  // The clause tables of fused IF chains that compare one slot with small constants (see
  // FastOp::switch_at): the table's size, the clause taken by any other value, then the clause
  // taken by each value from 0 (each the clause's instruction plus 1; 0: none).
  std::vector<int32_t> switch_tables;
};

enum class RegCode : uint8_t {
  kEnd,
  kLoad,           // acc = slot
  kPush,           // keeps acc on the stack
  kNegate,         // acc = -acc
  kIndex,          // acc = element acc of the array in slot
  kSystem,         // acc = element 0 of system variable `number`
  kSystemElement,  // acc = element `value` (a literal index) of system variable `number`
  kSlotAdd,        // acc = acc op slot, in IntAction order from kAdd to kGreaterEq
  kSlotSub,
  kSlotMul,
  kSlotDiv,
  kSlotRem,
  kSlotAnd,
  kSlotOr,
  kSlotXor,
  kSlotLogAnd,
  kSlotLogOr,
  kSlotEqual,
  kSlotNotEqual,
  kSlotLess,
  kSlotGreater,
  kSlotLessEq,
  kSlotGreaterEq,
  kSlotSubFrom,  // acc = slot - acc
  kSlotDivInto,  // acc = slot / acc
  kSlotRemInto,  // acc = slot % acc
  kStackAdd,     // acc = popped op acc, in IntAction order from kAdd to kGreaterEq
  kStackSub,
  kStackMul,
  kStackDiv,
  kStackRem,
  kStackAnd,
  kStackOr,
  kStackXor,
  kStackLogAnd,
  kStackLogOr,
  kStackEqual,
  kStackNotEqual,
  kStackLess,
  kStackGreater,
  kStackLessEq,
  kStackGreaterEq,
};

struct RegInstr {
  RegCode code = RegCode::kEnd;
  uint32_t slot_index = 0;  // while the code is built; then `slot`
  int32_t number = 0;
  int64_t value = 0;
  const VarSlot* slot = nullptr;
};

// A LET target: a plain integer variable, or an element of a one-dimensional integer array at
// an index held by a slot (a variable or a literal).
struct RegTarget {
  enum Kind : uint8_t { kNone, kVariable, kElement } kind = kNone;
  uint32_t array_index = 0, index_index = 0;  // while the code is built
  VarSlot* array = nullptr;
  const VarSlot* index = nullptr;
};

}  // namespace corvane::vm
