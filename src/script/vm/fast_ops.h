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
  // A whole IF block decided and run in one record (kIf or kIfPair at its head): every clause
  // body is a few LET records and ends at its BRANCHEND, the clauses follow each other up to
  // the block's IFEND. The block's frame is written only when something could see it.
  kIfBlock,
  // A WHILE loop in one record: an IF without other clauses whose body is a few LET records
  // followed by BLOCKCONTINUE and the IFEND.
  kWhileBlock,
  // LET forms with their operator fixed, so that no operator switch runs: `x = s`, `x = a op b`,
  // `x += a op b`, `x = e` and `x += e` (the last two with register code; `x = x + e` is
  // `x += e`).
  kLetSlotAssign,
  kLetPairAssign,
  kLetPairAdd,
  kLetCodeAssign,
  kLetCodeAdd,
  // `x = a % c` with a literal c other than 0 and -1 (`j = i % 100`): the remainder without the
  // operator's switch or its checks.
  kLetRemConstant,
};

struct FastOp {
  FastKind kind = FastKind::kGeneric;
  uint8_t let_operator = 0;  // kLetInteger: 0 "=", 1 "+=", ... 8 "^="
  // The clauses of a fused block (its head, ELSEIF and ELSE records): how the clause decides
  // (FastClause) and how many LET records its body has.
  uint8_t clause_form = 0;
  uint8_t body_count = 0;
  int32_t next = 0;  // kIf, kElseIf: the next clause (0: none)
  int32_t end = 0;   // kIf: the IFEND
  // kIfBlock whose clauses all compare its left slot for equality with constants from 0 to 63
  // (`IF k == 0 ... ELSEIF k == 1 ... ELSE`): where its table starts in slots->switch_tables,
  // 0 for none. The value then picks the clause at once; the comparisons read nothing else.
  int32_t switch_at = 0;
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
  // kIfPair, kElseIfPair (and the blocks they head) whose operator is a comparison: bit 0 when
  // it holds for left < right, bit 1 for equal, bit 2 for greater; 0 for the other operators.
  uint8_t compare_mask = 0;
  // The clauses of a fused block: the condition is two slots and an operator (kIfPair,
  // kElseIfPair).
  bool pair_condition = false;
  int32_t clause_next = 0;  // the clauses of a fused block: the next clause, 0 after the last
};

// How a clause of a fused block decides.
enum FastClause : uint8_t {
  kClauseCompare,  // a comparison of two slots, through compare_mask
  kClauseOther,    // any other condition
  kClauseElse,     // ELSE: taken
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
