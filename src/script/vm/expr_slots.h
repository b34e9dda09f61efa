// Variable slots and register code: the fast executor's form of the integer programs it runs.
//
// A script's slot table holds one entry per plain integer variable, array, literal and loop
// pass counter its fast instructions read or write, each with a direct pointer to the value
// (element 0 of the variable, the literal itself, the running loop's counter). The pointers are
// filled from the variable table and stay valid until the variable storage changes, which bumps
// store::g_storage_generation; the executor compares the table's generation with it whenever
// it starts running and fills the table again when they differ. An entry whose variable does
// not exist or does not hold integers has no pointer: the code that reads it gives way.
//
// Register code evaluates an integer program into an accumulator without a stack machine's
// push and pop per operand: every binary operator whose operand is a slot is one instruction
// (`acc = acc op slot`, or `acc = slot op acc`), and only an operator between two compound
// operands keeps a value on a small stack. Anything the code cannot vouch for (a slot without
// a pointer, an index outside its array, a system variable whose reader refuses) answers false
// with nothing changed, and the integer program runs as before.
#pragma once
#include <cstdint>
#include <vector>

#include "script/vm/expr_arith.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_int_value.h"
#include "script/vm/expr_slot_types.h"
#include "script/vm/variable_store.h"

namespace corvane::vm {

struct ScriptTask;

// Fills every variable entry from the variable table as it now is.
void RefreshSlots(SlotTable* table);

inline void ValidateSlots(SlotTable* table) {
  if (table->generation != store::g_storage_generation) RefreshSlots(table);
}

// Points the loop pass entry at the counter of the task's innermost loop (0 outside loops), or
// at nothing while the counter is not read inline. Called when the executor starts and after
// every instruction that may open, close or leave a loop.
void AimLoopPassSlotNow(SlotTable* table, const ScriptTask* task);
inline void AimLoopPassSlot(SlotTable* table, const ScriptTask* task) {
  if (table->loop_pass != nullptr) AimLoopPassSlotNow(table, task);
}

constexpr int kMaxRegStack = 32;

namespace slots {

// What a script's register code is built into: its slot table and its instructions.
struct Builder {
  SlotTable* table;
  std::vector<RegInstr>* code;
};

// Appends the register code of an integer program (ending in kEnd) and returns the offset of
// its first instruction, or -1, appending nothing, when a step has no register form (a
// reference, an element with several indices, a program that leaves more than one value).
int32_t Translate(const IntStep* steps, int count, Builder* builder);
// The LET target of a one-step program, or kNone.
RegTarget TranslateTarget(const IntStep* steps, int count, Builder* builder);
// Once the slot table stops growing: points instructions and targets at their entries.
void BindSlots(SlotTable* table, std::vector<RegInstr>* code);
void BindTarget(SlotTable* table, RegTarget* target);

// Builds the register code of one integer program on a slot table of its own and runs it as
// the executor would, with the running task's pass counter (tests and fuzzing compare it with
// the token loop). 0: the program has no register form; 1: `value` is set; -1: the code gave way.
int RunProgramOnce(const IntStep* steps, int count, int64_t* value);
// Likewise for a LET target: 1 with the element it names, 0 without a register form, -1 when
// it gave way.
int TargetOnce(const IntStep* steps, int count, int64_t** element);

}  // namespace slots

// The value of register code; false, having changed nothing, when it cannot vouch for it.
[[gnu::always_inline]] inline bool RunRegCode(const RegInstr* in, int64_t* result) {
  int64_t stack[kMaxRegStack];
  int depth = 0;
  int64_t acc = 0;
  for (;; ++in) {
    switch (in->code) {
      case RegCode::kEnd:
        *result = acc;
        return true;
      case RegCode::kLoad: {
        const int64_t* p = in->slot->ptr;
        if (p == nullptr) return false;
        acc = *p;
        continue;
      }
      case RegCode::kPush:
        stack[depth++] = acc;
        continue;
      case RegCode::kNegate:
        acc = expr::Wrap(0 - uint64_t(acc));
        continue;
      case RegCode::kIndex: {
        const uint32_t i = static_cast<uint32_t>(acc);
        if (i >= in->slot->bound) return false;
        acc = in->slot->ptr[i];
        continue;
      }
      case RegCode::kSystem:
        if (!expr::SystemInteger(in->number, 0, &acc)) return false;
        continue;
      case RegCode::kSystemElement: {
        const int64_t element = expr::OneIndexElementOf(store::VariableAt(in->number), &in->value);
        if (element < 0 || !expr::SystemInteger(in->number, element, &acc)) return false;
        continue;
      }
#define CORVANE_REG_SLOT_CASE(CODE, FN) \
  case RegCode::CODE: {                 \
    const int64_t* p = in->slot->ptr;   \
    if (p == nullptr) return false;     \
    acc = expr::FN(acc, *p);            \
    continue;                           \
  }
#define CORVANE_REG_SLOT_INTO_CASE(CODE, FN) \
  case RegCode::CODE: {                      \
    const int64_t* p = in->slot->ptr;        \
    if (p == nullptr) return false;          \
    acc = expr::FN(*p, acc);                 \
    continue;                                \
  }
#define CORVANE_REG_STACK_CASE(CODE, FN) \
  case RegCode::CODE:                    \
    acc = expr::FN(stack[--depth], acc); \
    continue;
        CORVANE_REG_SLOT_CASE(kSlotAdd, IntAdd)
        CORVANE_REG_SLOT_CASE(kSlotSub, IntSub)
        CORVANE_REG_SLOT_CASE(kSlotMul, IntMul)
        CORVANE_REG_SLOT_CASE(kSlotDiv, IntDiv)
        CORVANE_REG_SLOT_CASE(kSlotRem, IntRem)
        CORVANE_REG_SLOT_CASE(kSlotAnd, IntAnd)
        CORVANE_REG_SLOT_CASE(kSlotOr, IntOr)
        CORVANE_REG_SLOT_CASE(kSlotXor, IntXor)
        CORVANE_REG_SLOT_CASE(kSlotLogAnd, IntLogAnd)
        CORVANE_REG_SLOT_CASE(kSlotLogOr, IntLogOr)
        CORVANE_REG_SLOT_CASE(kSlotEqual, IntEqual)
        CORVANE_REG_SLOT_CASE(kSlotNotEqual, IntNotEqual)
        CORVANE_REG_SLOT_CASE(kSlotLess, IntLess)
        CORVANE_REG_SLOT_CASE(kSlotGreater, IntGreater)
        CORVANE_REG_SLOT_CASE(kSlotLessEq, IntLessEq)
        CORVANE_REG_SLOT_CASE(kSlotGreaterEq, IntGreaterEq)
        CORVANE_REG_SLOT_INTO_CASE(kSlotSubFrom, IntSub)
        CORVANE_REG_SLOT_INTO_CASE(kSlotDivInto, IntDiv)
        CORVANE_REG_SLOT_INTO_CASE(kSlotRemInto, IntRem)
        CORVANE_REG_STACK_CASE(kStackAdd, IntAdd)
        CORVANE_REG_STACK_CASE(kStackSub, IntSub)
        CORVANE_REG_STACK_CASE(kStackMul, IntMul)
        CORVANE_REG_STACK_CASE(kStackDiv, IntDiv)
        CORVANE_REG_STACK_CASE(kStackRem, IntRem)
        CORVANE_REG_STACK_CASE(kStackAnd, IntAnd)
        CORVANE_REG_STACK_CASE(kStackOr, IntOr)
        CORVANE_REG_STACK_CASE(kStackXor, IntXor)
        CORVANE_REG_STACK_CASE(kStackLogAnd, IntLogAnd)
        CORVANE_REG_STACK_CASE(kStackLogOr, IntLogOr)
        CORVANE_REG_STACK_CASE(kStackEqual, IntEqual)
        CORVANE_REG_STACK_CASE(kStackNotEqual, IntNotEqual)
        CORVANE_REG_STACK_CASE(kStackLess, IntLess)
        CORVANE_REG_STACK_CASE(kStackGreater, IntGreater)
        CORVANE_REG_STACK_CASE(kStackLessEq, IntLessEq)
        CORVANE_REG_STACK_CASE(kStackGreaterEq, IntGreaterEq)
#undef CORVANE_REG_SLOT_CASE
#undef CORVANE_REG_SLOT_INTO_CASE
#undef CORVANE_REG_STACK_CASE
      default:  // the translator writes no other code
        __builtin_unreachable();
    }
  }
}

// The element a LET target names, when it exists and holds integers; false otherwise.
[[gnu::always_inline]] inline bool RegTargetElement(const RegTarget& target, int64_t** element) {
  int64_t* base = target.array->ptr;
  if (base == nullptr) return false;
  if (target.kind == RegTarget::kVariable) {
    *element = base;
    return true;
  }
  const int64_t* index = target.index->ptr;
  if (index == nullptr) return false;
  const uint32_t i = static_cast<uint32_t>(*index);
  if (i >= target.array->bound) return false;
  *element = base + i;
  return true;
}

}  // namespace corvane::vm
