// The fast executor: every instruction of a loaded script pre-decoded into one record holding
// what its handler would look up again on every run (the kind of work, the compiled operands,
// the jump targets), and a loop that runs a task's instructions through those records while
// they are of the kinds it knows.
//
// The executor only ever does what the handler would do when the handler's own quick path
// applies. Whenever an instruction is of another kind, or its record cannot vouch for the
// result (a variable that does not exist or holds another type, an index outside its
// dimension, a condition in real arithmetic, a block or loop that is not open), it stops at
// that instruction with nothing of it done, and the dispatch loop runs the handler from the
// start, with its errors, their order and their positions exactly as before.
#pragma once
#include <cstdint>
#include <vector>

namespace corvane::script {
struct ScriptProgram;
}

namespace corvane::vm {

struct CompiledExpression;
struct RegInstr;
struct RegTarget;
struct ScriptTask;
struct SlotTable;
struct VarSlot;

enum class FastKind : uint8_t {
  kGeneric,     // the handler runs it
  kNop,         // nothing to do
  kLetInteger,  // an integer element = or op= a compiled integer value
  kIf,          // IF with a compiled integer condition and its two jump targets
  kElseIf,      // ELSEIF with a compiled integer condition
  kElse,        // ELSEIF without records
  kBranchEnd,   // the end of a clause: on to the block's IFEND
  kIfEnd,       // closes the innermost block
  kLoopEnd,     // the pass counter, the end test and the jump back
  kLoopBreak,   // LOOPBREAK, BLOCKBREAK, LOOPCONTINUE, BLOCKCONTINUE without records (n = 1)
  kBlockBreak,
  kLoopContinue,
  kBlockContinue,
  kGosub,  // GOSUB and RETURN with integer values inside the running script
  kReturn,
  // Forms of kLetInteger, kIf and kElseIf whose value is one slot, or two slots and an
  // operator (`x += 1`, `IF k == 0`), computed without running register code.
  kLetSlot,
  kLetPair,
  kIfPair,
  kElseIfPair,
  kLetSlotAdd,  // kLetSlot whose operator is "+=", the usual counter
};

struct FastOp {
  FastKind kind = FastKind::kGeneric;
  uint8_t let_operator = 0;                    // kLetInteger: 0 "=", 1 "+=", ... 8 "^="
  int32_t next = 0;                            // kIf, kElseIf: the next clause (0: none)
  int32_t end = 0;                             // kIf: the IFEND
  const CompiledExpression* first = nullptr;   // the condition; LET's target
  const CompiledExpression* second = nullptr;  // LET's value
  // The register code of the condition or LET's value, and LET's target, when they have one
  // (expr_slots.h); the compiled expressions above decide when it gives way.
  const RegInstr* code = nullptr;
  const RegTarget* target = nullptr;
  SlotTable* slots = nullptr;     // the script's slot table, in every record
  const VarSlot* left = nullptr;  // kLetSlot, kLetPair, kIfPair, kElseIfPair: the operands
  const VarSlot* right = nullptr;
  uint8_t pair_action = 0;  // the IntAction between them
  // The LET operator that goes with the register code and the fused values: `x = x + e` runs
  // as `x += e`, its code without the last addition. let_operator stays for the general path.
  uint8_t reg_let_operator = 0;
};

// One record per instruction of a program whose handlers are bound and whose expressions are
// compiled (program->compiled); stored in program->compiled.fast_ops.
void BuildFastOps(script::ScriptProgram* program);

// Runs the running task's instructions from task->pc while the executor knows them; leaves
// task->pc at the first instruction it did not run (which may be past the end). Only for the
// real handler table and outside developer mode (whose break-out check counts instructions).
// Returns at once when the executor is switched off or the task's script has no records.
void RunFastOps(ScriptTask* task);

// Switches the executor on (the default) or off; off, every instruction goes through its
// handler.
void EnableFastExecutor(bool on);
bool FastExecutorEnabled();

}  // namespace corvane::vm
