// The fast executor's records and its loop (fast_ops.h).
#include <algorithm>

#include "runtime/run_control.h"
#include "script/vm/argument_access.h"
#include "script/vm/call_quick.h"
#include "script/vm/call_sites.h"
#include "script/vm/call_slots.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_frames.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_int_value.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_slots.h"
#include "script/vm/fast_ops.h"
#include "script/vm/let_operation.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"
#include "script/vm/variable_commands.h"

namespace corvane::vm {
namespace {

bool g_fast_executor_enabled = true;

// The record of a LET whose quick path may apply: an integer target of one compiled operand
// and a value in integer arithmetic. Whether it applies is decided on every run, as LET does.
FastOp LetOp(const script::ArgRecord* records, int count, const CompiledExpression* compiled) {
  FastOp op;
  if (count < 2 || compiled == nullptr || RealArithmeticSelector(records[1].selector)) return op;
  if (compiled[0].form != CompiledForm::kProgram || compiled[0].int_count != 1 ||
      compiled[1].form != CompiledForm::kProgram || records[0].op > let::kXor) {
    return op;
  }
  op.kind = FastKind::kLetInteger;
  op.let_operator = records[0].op;
  op.first = &compiled[0];
  op.second = &compiled[1];
  return op;
}

// IF's usual form: three records, the condition compiled for integer arithmetic.
FastOp IfOp(const script::ArgRecord* records, int count, const CompiledExpression* compiled) {
  FastOp op;
  if (count != 3 || compiled == nullptr || RealArithmeticSelector(records[0].selector) ||
      compiled[0].form != CompiledForm::kProgram) {
    return op;
  }
  op.kind = FastKind::kIf;
  op.first = &compiled[0];
  op.next = int32_t(records[1].expr_length);
  op.end = int32_t(records[2].expr_length);
  return op;
}

FastOp ElseIfOp(const script::ArgRecord* records, int count, const CompiledExpression* compiled) {
  FastOp op;
  if (count == 0) {
    op.kind = FastKind::kElse;
    return op;
  }
  if (compiled == nullptr || RealArithmeticSelector(records[0].selector) ||
      compiled[0].form != CompiledForm::kProgram) {
    return op;
  }
  op.kind = FastKind::kElseIf;
  op.first = &compiled[0];
  op.next = count >= 2 ? int32_t(records[1].expr_length) : 0;
  return op;
}

// The break and continue commands are fast only without records: their count is then 1.
FastOp CountOp(FastKind kind, int count) {
  FastOp op;
  if (count == 0) op.kind = kind;
  return op;
}

FastOp DecodeInstruction(const script::ScriptProgram& program, int32_t pc) {
  const CommandHandler handler = program.handler_pair[1][pc];
  const int count = program.arg_counts[pc];
  const script::ArgRecord* records = program.arg_records[pc];
  const CompiledExpression* compiled =
      program.compiled_records != nullptr ? program.compiled_records[pc] : nullptr;
  FastOp op;
  if (handler == &CmdLet) return LetOp(records, count, compiled);
  if (handler == &CmdIf) return IfOp(records, count, compiled);
  if (handler == &CmdElseIf) return ElseIfOp(records, count, compiled);
  if (handler == &CmdLoopEnd) op.kind = FastKind::kLoopEnd;
  if (handler == &CmdBranchEnd) op.kind = FastKind::kBranchEnd;
  if (handler == &CmdIfEnd) op.kind = FastKind::kIfEnd;
  if (handler == &CmdNop) op.kind = FastKind::kNop;
  if (handler == &CmdGosub) op.kind = FastKind::kGosub;
  if (handler == &CmdReturn) op.kind = FastKind::kReturn;
  if (handler == &CmdLoopBreak) return CountOp(FastKind::kLoopBreak, count);
  if (handler == &CmdBlockBreak) return CountOp(FastKind::kBlockBreak, count);
  if (handler == &CmdLoopContinue) return CountOp(FastKind::kLoopContinue, count);
  if (handler == &CmdBlockContinue) return CountOp(FastKind::kBlockContinue, count);
  return op;
}

// QuickIntegerValue for an expression known to be an integer program while compiled forms are
// on (the executor runs only then), with the step loop inline.
[[gnu::always_inline]] inline bool IntegerValue(const CompiledExpression& c, int64_t* value) {
  switch (c.shape) {
    case IntShape::kLiteral:
      *value = c.steps[0].value;
      return true;
    case IntShape::kVariable:
      return expr::ReadIntegerVariable(c.steps[0].number, value);
    case IntShape::kSystem:
      return expr::SystemInteger(c.steps[0].number, 0, value);
    case IntShape::kPair: {
      int64_t left = 0, right = 0;
      if (!expr::SimpleIntOperand(c.steps[0], &left) ||
          !expr::SimpleIntOperand(c.steps[1], &right)) {
        return false;
      }
      *value = expr::ApplyIntAction(c.steps[1].action, left, right);
      return true;
    }
    default:
      return expr::IntStepsValue(c.steps, c.int_count, value);
  }
}

// A condition's value: the register code first, then the compiled expression, which decides
// when the code cannot.
[[gnu::always_inline]] inline bool ConditionValue(const FastOp& op, int64_t* value) {
  if (op.code != nullptr && RunRegCode(op.code, value)) return true;
  return IntegerValue(*op.first, value);
}

[[gnu::always_inline]] inline bool LetInteger(const FastOp& op);
bool LetOutOfLine(const FastOp& op);

// The value of a record whose value is one slot (kLetSlot) or two slots and an operator.
[[gnu::always_inline]] inline bool SlotValue(const FastOp& op, int64_t* value) {
  const int64_t* left = op.left->ptr;
  if (left == nullptr) return false;
  *value = *left;
  return true;
}
[[gnu::always_inline]] inline bool PairValue(const FastOp& op, int64_t* value) {
  const int64_t* left = op.left->ptr;
  const int64_t* right = op.right->ptr;
  if (left == nullptr || right == nullptr) return false;
  *value = expr::ApplyIntAction(IntAction(op.pair_action), *left, *right);
  return true;
}

// Whether a comparison with the given mask (FastOp::compare_mask) holds for l and r: the
// order of the two picks the mask's bit, without the operator's switch.
[[gnu::always_inline]] inline int CompareByMask(unsigned mask, int64_t l, int64_t r) {
  return (mask >> (int(l > r) - int(l < r) + 1)) & 1;  // bit 0: less, 1: equal, 2: greater
}

// The condition of kIfPair and kElseIfPair, decided from its two slots: 1 or 0, or -1 when a
// slot is not usable now.
[[gnu::always_inline]] inline int PairDecision(const FastOp& op) {
  const int64_t* left = op.left->ptr;
  const int64_t* right = op.right->ptr;
  if (left == nullptr || right == nullptr) return -1;
  if (op.compare_mask != 0) return CompareByMask(op.compare_mask, *left, *right);
  return expr::ApplyIntAction(IntAction(op.pair_action), *left, *right) != 0;
}

// LET's quick path: false, having changed nothing, when the handler must run.
[[gnu::always_inline]] inline bool LetInteger(const FastOp& op) {
  if (op.target != nullptr) {
    int64_t* element = nullptr;
    int64_t value = 0;
    if (RegTargetElement(*op.target, &element) && RunRegCode(op.code, &value)) {
      int64_t result;
      if (let::IntegerOperation(op.reg_let_operator, *element, value, &result)) *element = result;
      return true;
    }
  }
  VariableRecord* record = nullptr;
  int64_t element = 0;
  if (!expr::OneStepIntegerTarget(*op.first, &record, &element)) return false;
  int64_t value = 0;
  if (!IntegerValue(*op.second, &value)) return false;
  int64_t& current = record->ints[size_t(element)];
  int64_t result;
  if (let::IntegerOperation(op.let_operator, current, value, &result)) current = result;
  return true;
}

// The fused blocks and the fixed-operator LETs keep the general paths out of line, so that
// their own code stays in registers: the compiled expression's value of a condition, the
// general LET.
[[gnu::noinline]] int DecideOutOfLine(const FastOp& op, bool pair) {
  int64_t value = 0;
  if (!(pair ? IntegerValue(*op.first, &value) : ConditionValue(op, &value))) return -1;
  return value != 0;
}
[[gnu::noinline]] bool LetOutOfLine(const FastOp& op) {
  return LetInteger(op);
}

// Whether an IF or ELSEIF record of either form takes its clause (1 or 0), decided as their
// own labels decide it; -1 when its handler must decide.
[[gnu::always_inline]] inline int Decide(const FastOp& op, bool pair) {
  if (pair) {
    const int decision = PairDecision(op);
    if (decision >= 0) return decision;
  }
  return DecideOutOfLine(op, pair);
}

// The value forms of the LET records: one slot, two slots and an operator, register code.
enum class LetForm : uint8_t { kSlot, kPair, kCode };
template <LetForm kForm>
[[gnu::always_inline]] inline bool LetValue(const FastOp& op, int64_t* value) {
  if constexpr (kForm == LetForm::kSlot) return SlotValue(op, value);
  if constexpr (kForm == LetForm::kPair) return PairValue(op, value);
  return RunRegCode(op.code, value);
}

// A LET record with a register target and a value of the given form; kOperator is let::kAssign
// or let::kAdd, or -1 for the record's own operator. False, having changed nothing, when the
// general path must decide (which may then still run it without its handler).
template <LetForm kForm, int kOperator>
[[gnu::always_inline]] inline bool LetFast(const FastOp& op) {
  int64_t* element = nullptr;
  int64_t value = 0;
  if (!RegTargetElement(*op.target, &element) || !LetValue<kForm>(op, &value)) return false;
  if constexpr (kOperator == let::kAssign) {
    *element = value;
  } else if constexpr (kOperator == let::kAdd) {
    *element = expr::IntAdd(*element, value);
  } else {
    int64_t result;
    if (let::IntegerOperation(op.reg_let_operator, *element, value, &result)) *element = result;
  }
  return true;
}

// A LET record of the given form and operator as its label runs it: the fixed form, then the
// general way; false, having changed nothing, when the handler must run it.
template <LetForm kForm, int kOperator>
[[gnu::always_inline]] inline bool LetRecord(const FastOp& op) {
  return LetFast<kForm, kOperator>(op) || LetOutOfLine(op);
}

// kLetRemConstant: the divisor is a literal other than 0 and -1, where the remainder of the
// shared operator is C++'s.
[[gnu::always_inline]] inline bool LetRemConstant(const FastOp& op) {
  int64_t* element = nullptr;
  const int64_t* left = op.left->ptr;
  if (left == nullptr || !RegTargetElement(*op.target, &element)) return false;
  *element = *left % op.right->constant;
  return true;
}

// One LET record of a fused block's body, as its own label runs it; false, having changed
// nothing, when the handler must run it.
[[gnu::always_inline]] inline bool RunLetRecord(const FastOp& op) {
  switch (op.kind) {
    case FastKind::kLetSlotAdd:
      return LetRecord<LetForm::kSlot, let::kAdd>(op);
    case FastKind::kLetSlotAssign:
      return LetRecord<LetForm::kSlot, let::kAssign>(op);
    case FastKind::kLetPairAssign:
      return LetRecord<LetForm::kPair, let::kAssign>(op);
    case FastKind::kLetPairAdd:
      return LetRecord<LetForm::kPair, let::kAdd>(op);
    case FastKind::kLetCodeAssign:
      return LetRecord<LetForm::kCode, let::kAssign>(op);
    case FastKind::kLetCodeAdd:
      return LetRecord<LetForm::kCode, let::kAdd>(op);
    case FastKind::kLetRemConstant:
      return LetRemConstant(op) || LetOutOfLine(op);
    case FastKind::kLetPair:
      return LetRecord<LetForm::kPair, -1>(op);
    case FastKind::kLetSlot:
      return LetRecord<LetForm::kSlot, -1>(op);
    default:  // kLetInteger: the block builder admits no other kind
      return LetOutOfLine(op);
  }
}

// The frame IF writes for the block it opens at `start`, ending at `end`; a closed block's
// frame is the same with end 0 (its IFEND clears it).
inline void WriteBlockFrame(BlockFrame& frame, const ScriptTask* task, int32_t start, int32_t end) {
  frame.saved_loop_depth = task->loop_depth;
  frame.start_pc = start;
  frame.end_pc = end;
}

// From the clause after an IF whose condition was false (the block just opened, ending at
// `end`): the ELSEIF clauses of two slots and an operator are decided here without a dispatch
// each, and an ELSE marker is passed over, exactly as their own records would. Stops at the
// first clause it cannot decide, the first taken clause's body, or a jump that does not go
// forwards (its record then runs it, with the quit check).
inline int32_t SkipFalseClauses(const FastOp* ops, uint32_t count, int32_t pc, int32_t end) {
  while (static_cast<uint32_t>(pc) < count) {
    const FastOp& clause = ops[pc];
    if (clause.kind == FastKind::kElse) return pc + 1;
    if (clause.kind != FastKind::kElseIfPair) return pc;
    const int taken = PairDecision(clause);
    if (taken < 0) return pc;
    if (taken != 0) return pc + 1;
    const int32_t next = clause.next != 0 ? clause.next : end;
    if (next <= pc) return pc;
    pc = next;
  }
  return pc;
}

// After an instruction that may have changed the loop depth: the pass counter's slot, and the
// innermost loop's frame, which LOOPEND uses.
inline LoopFrame* AfterLoopChange(SlotTable* slots, const ScriptTask* task) {
  AimLoopPassSlot(slots, task);
  return InnermostLoop(task);
}

// After a call or a return: the call value slots follow the new level. Calls leave the loop
// depth alone, so the innermost loop stays; the slots are checked again all the same (a call
// does not change the variable storage today; the check costs one comparison).
[[gnu::always_inline]] inline LoopFrame* AfterCall(SlotTable* slots, const ScriptTask* task,
                                                   LoopFrame* loop) {
  if (slots->generation != store::g_storage_generation) {
    ValidateSlots(slots);
    loop = AfterLoopChange(slots, task);
  }
  AimCallSlots(slots, task);
  return loop;
}

// A GOSUB (kGosub true) or RETURN inside the running script, done whole: false, with nothing
// changed, when the handler must run it. Kept out of the executor's loop, whose registers the
// call's many values would otherwise take from every other record.
template <bool kGosub>
[[gnu::noinline]] bool RunCall(SlotTable* slots, ScriptTask* task, int32_t pc, LoopFrame** loop) {
  if (!(kGosub ? calls::FastGosub(task, pc) : calls::FastReturn(task, pc))) return false;
  *loop = AfterCall(slots, task, *loop);
  return true;
}

// The break and continue commands without records read no arguments, but the fetch they stand
// for still clears what the last fetch marked as given.
inline void ClearFetch() {
  ClearArguments();
}

// The fused blocks run outside the executor's loop, whose registers they would otherwise take.
// Each returns the instruction to go on at, or ~pc when the handler of the instruction at pc
// must run (the block's frame then stands as the records run one by one would have left it).

// kIfBlock at pc: IF decides, the chosen clause's LETs run, the block closes; its frame is
// written once, closed, as IFEND leaves it. A LET that gives way or an ELSEIF that cannot
// decide gets the block open exactly as IF opens it, and its handler runs from there. Every
// jump goes forwards: no quit check.
[[gnu::always_inline]] inline int32_t RunIfBlock(const FastOp* ops, ScriptTask* task, int32_t pc) {
  const int depth = task->block_depth;
  if (depth + 1 >= kMaxBlockDepth || !task->block_stack[depth]) return ~pc;
  const FastOp* const head = &ops[pc];
  const int32_t end = head->end;
  const FastOp* clause = head;
  if (head->switch_at != 0 && head->left->ptr != nullptr) {
    const int32_t* const table = head->slots->switch_tables.data() + head->switch_at;
    const uint64_t value = static_cast<uint64_t>(*head->left->ptr);
    const int32_t chosen = value < static_cast<uint64_t>(table[-2]) ? table[value] : table[-1];
    if (chosen == 0) goto closed;
    clause = &ops[chosen - 1];
    goto take;
  }
  for (;;) {
    int taken;
    const int64_t *left, *right;
    if (clause->clause_form == kClauseCompare && (left = clause->left->ptr) != nullptr &&
        (right = clause->right->ptr) != nullptr) {
      taken = CompareByMask(clause->compare_mask, *left, *right);
    } else if (clause->clause_form == kClauseElse) {
      taken = 1;
    } else {
      taken = Decide(*clause, clause->pair_condition);
      if (taken < 0) {
        if (clause == head) return ~pc;  // nothing done yet
        pc = int32_t(clause - ops);
        goto handed_back;
      }
    }
    if (taken != 0) goto take;
    if (clause->clause_next == 0) goto closed;
    clause = &ops[clause->clause_next];
  }
take:
  for (const FastOp *body = clause + 1, *const body_end = body + clause->body_count;
       body != body_end; ++body) {
    if (!RunLetRecord(*body)) {
      pc = int32_t(body - ops);
      goto handed_back;
    }
  }
closed:
  WriteBlockFrame(*task->block_stack[depth], task, int32_t(head - ops), 0);
  return end + 1;
handed_back:
  WriteBlockFrame(*task->block_stack[depth], task, int32_t(head - ops), end);
  task->block_depth = int8_t(depth + 1);
  return ~pc;
}

// kWhileBlock at pc: IF, the body's LETs and BLOCKCONTINUE, pass after pass, with the block's
// frame written only when the loop stops: open (and the block counted) when a LET of the body
// gives way, as it stands after BLOCKCONTINUE when the condition cannot decide or quit is asked
// for (the head then runs through its handler or the dispatch loop leaves), closed when the
// condition is false. The LETs change no loop, so BLOCKCONTINUE keeps the loop depth as it is.
[[gnu::noinline]] int32_t RunWhileBlock(const FastOp* ops, ScriptTask* task, int32_t pc) {
  const FastOp* const op = &ops[pc];
  const int depth = task->block_depth;
  if (depth + 1 >= kMaxBlockDepth || !task->block_stack[depth]) return ~pc;
  int condition = Decide(*op, op->pair_condition);
  if (condition < 0) return ~pc;
  BlockFrame& frame = *task->block_stack[depth];
  const int32_t end = op->end;
  const FastOp* const body_end = &ops[end - 1];
  // A comparison of two slots that exist is read in place on every pass: nothing the loop runs
  // moves the variable storage.
  const bool compare = op->pair_condition && op->compare_mask != 0;
  const int64_t* const left = compare ? op->left->ptr : nullptr;
  const int64_t* const right = compare ? op->right->ptr : nullptr;
  const unsigned mask = op->compare_mask;
  while (condition > 0) {
    for (const FastOp* body = op + 1; body != body_end; ++body) {
      if (!RunLetRecord(*body)) {
        WriteBlockFrame(frame, task, pc, end);
        task->block_depth = int8_t(depth + 1);
        return ~int32_t(body - ops);
      }
    }
    ClearFetch();
    if (*static_cast<volatile const bool*>(&runtime::QuitFlag())) break;
    if (left != nullptr && right != nullptr) {
      condition = CompareByMask(mask, *left, *right);
    } else {
      condition = Decide(*op, op->pair_condition);
    }
  }
  if (condition != 0) {  // quit, or the condition cannot decide: the head runs again
    WriteBlockFrame(frame, task, pc, end);
    return ~pc;
  }
  WriteBlockFrame(frame, task, pc, 0);
  return end + 1;
}

struct RegisterOffsets {
  int32_t code = -1;    // in the script's register code
  int32_t target = -1;  // in its LET targets
};

// The register code of a LET's target and value, or of a condition. A LET gets it only when
// both its target and its value have a register form.
RegisterOffsets AddRegisterCode(const FastOp& op, slots::Builder* builder,
                                std::vector<RegTarget>* targets) {
  RegisterOffsets offsets;
  switch (op.kind) {
    case FastKind::kLetInteger: {
      const RegTarget target =
          slots::TranslateTarget(op.first->steps, op.first->int_count, builder);
      if (target.kind == RegTarget::kNone) break;
      offsets.code = slots::Translate(op.second->steps, op.second->int_count, builder);
      if (offsets.code < 0) break;
      offsets.target = int32_t(targets->size());
      targets->push_back(target);
      break;
    }
    case FastKind::kIf:
    case FastKind::kElseIf:
      offsets.code = slots::Translate(op.first->steps, op.first->int_count, builder);
      break;
    default:
      break;
  }
  return offsets;
}

// The LET operator that applies an instruction's operation to the target, or kAssign for none:
// `applied_last` when the target is the instruction's slot, otherwise when it is the value so far.
uint8_t AccumulatingOperator(RegCode code, bool applied_last) {
  switch (code) {
    case RegCode::kSlotAdd:
      return let::kAdd;
    case RegCode::kSlotMul:
      return let::kMultiply;
    case RegCode::kSlotAnd:
      return let::kAnd;
    case RegCode::kSlotOr:
      return let::kOr;
    case RegCode::kSlotXor:
      return let::kXor;
    case RegCode::kSlotSub:  // acc - slot: the target is acc
      return applied_last ? uint8_t(let::kAssign) : uint8_t(let::kSubtract);
    case RegCode::kSlotSubFrom:  // slot - acc: the target is the slot
      return applied_last ? uint8_t(let::kSubtract) : uint8_t(let::kAssign);
    default:
      return let::kAssign;
  }
}

// `x = x op e` as `x op= e`, for the operators whose LET form computes the same: +, *, the
// bitwise ones and `x = x - e` (not / and %, whose LET forms leave x alone on a zero divisor).
// The code then ends before its last instruction, which applied x.
void AccumulateInPlace(FastOp* op, RegInstr* code) {
  op->reg_let_operator = op->let_operator;
  if (op->target == nullptr || op->target->kind != RegTarget::kVariable ||
      op->let_operator != let::kAssign || code[0].code == RegCode::kEnd) {
    return;
  }
  RegInstr* last = code;
  while (last[1].code != RegCode::kEnd) ++last;
  if (last == code) return;
  // `x = x op s`: the code loads x, then applies s.
  if (last == code + 1 && code[0].code == RegCode::kLoad && code[0].slot == op->target->array) {
    const uint8_t let_operator = AccumulatingOperator(code[1].code, false);
    if (let_operator == let::kAssign) return;
    op->reg_let_operator = let_operator;
    code[0].slot = code[1].slot;
    code[1].code = RegCode::kEnd;
    return;
  }
  // `x = e op x` or `x = x op e`: the code ends by applying x.
  if (last->slot != op->target->array) return;
  const uint8_t let_operator = AccumulatingOperator(last->code, true);
  if (let_operator == let::kAssign) return;
  op->reg_let_operator = let_operator;
  last->code = RegCode::kEnd;
}

// A LET whose register operator is `=` or `+=` gets the kind of its form with that operator.
void FixLetOperator(FastOp* op) {
  const bool assign = op->reg_let_operator == let::kAssign;
  const bool add = op->reg_let_operator == let::kAdd;
  switch (op->kind) {
    case FastKind::kLetSlot:
      if (assign) op->kind = FastKind::kLetSlotAssign;
      break;
    case FastKind::kLetPair:
      if (assign && IntAction(op->pair_action) == IntAction::kRem &&
          op->right->kind == SlotKind::kConstant && op->right->constant != 0 &&
          op->right->constant != -1) {
        op->kind = FastKind::kLetRemConstant;
      } else if (assign || add) {
        op->kind = assign ? FastKind::kLetPairAssign : FastKind::kLetPairAdd;
      }
      break;
    case FastKind::kLetInteger:
      if (op->target == nullptr || op->code == nullptr) break;
      if (assign || add) op->kind = assign ? FastKind::kLetCodeAssign : FastKind::kLetCodeAdd;
      break;
    default:
      break;
  }
}

// The compare mask of a comparison's register code (see FastOp::compare_mask), 0 for others.
uint8_t CompareMask(RegCode code) {
  switch (code) {
    case RegCode::kSlotEqual:
      return 0b010;
    case RegCode::kSlotNotEqual:
      return 0b101;
    case RegCode::kSlotLess:
      return 0b001;
    case RegCode::kSlotGreater:
      return 0b100;
    case RegCode::kSlotLessEq:
      return 0b011;
    case RegCode::kSlotGreaterEq:
      return 0b110;
    default:
      return 0;
  }
}

// Register code of one slot, or of two slots and an operator, becomes a form of its own.
void FuseShortCode(FastOp* op) {
  const RegInstr* code = op->code;
  if (code == nullptr || code[0].code != RegCode::kLoad) return;
  const bool let = op->kind == FastKind::kLetInteger && op->target != nullptr;
  if (code[1].code == RegCode::kEnd) {
    if (!let) return;
    op->kind = op->reg_let_operator == let::kAdd ? FastKind::kLetSlotAdd : FastKind::kLetSlot;
    op->left = code[0].slot;
    return;
  }
  if (code[1].code < RegCode::kSlotAdd || code[1].code > RegCode::kSlotGreaterEq ||
      code[2].code != RegCode::kEnd) {
    return;
  }
  if (let) {
    op->kind = FastKind::kLetPair;
  } else if (op->kind == FastKind::kIf) {
    op->kind = FastKind::kIfPair;
  } else if (op->kind == FastKind::kElseIf) {
    op->kind = FastKind::kElseIfPair;
  } else {
    return;
  }
  op->left = code[0].slot;
  op->right = code[1].slot;
  op->pair_action =
      uint8_t(uint8_t(IntAction::kAdd) + uint8_t(code[1].code) - uint8_t(RegCode::kSlotAdd));
  if (!let) op->compare_mask = CompareMask(code[1].code);
}

// A fused block's body: the record after the LET records from `from` (at most kMaxFusedBody,
// before `limit`), or -1 when there are more.
constexpr int kMaxFusedBody = 6;
bool IsLetRecord(FastKind kind) {
  return kind == FastKind::kLetInteger || kind == FastKind::kLetSlot ||
         kind == FastKind::kLetPair || kind == FastKind::kLetSlotAdd ||
         (kind >= FastKind::kLetSlotAssign && kind <= FastKind::kLetRemConstant);
}
int32_t BodyEnd(const std::vector<FastOp>& ops, int32_t from, int32_t limit) {
  int32_t b = from;
  for (; b < limit && IsLetRecord(ops[size_t(b)].kind); ++b) {
    if (b - from >= kMaxFusedBody) return -1;
  }
  return b;
}

// The fused kind of the IF block headed at pc, or kGeneric. A block is fused when every record
// the fused run passes over is known: the clauses follow each other, each body is a few LET
// records ending at a BRANCHEND that leads to the IFEND after the last clause (or, for a WHILE,
// the one body ends at a BLOCKCONTINUE just before the IFEND). Every jump it makes then goes
// forwards, except the WHILE's, after which the quit flag is read.
FastKind BlockKind(const std::vector<FastOp>& ops, int32_t pc) {
  const FastOp& head = ops[size_t(pc)];
  const int32_t count = int32_t(ops.size());
  const int32_t end = head.end;
  if (head.kind != FastKind::kIf && head.kind != FastKind::kIfPair) return FastKind::kGeneric;
  if (end <= pc + 1 || end >= count || ops[size_t(end)].kind != FastKind::kIfEnd) {
    return FastKind::kGeneric;
  }
  if (head.next == 0 && ops[size_t(end - 1)].kind == FastKind::kBlockContinue &&
      BodyEnd(ops, pc + 1, end - 1) == end - 1) {
    return FastKind::kWhileBlock;
  }
  for (int32_t at = pc;;) {
    const int32_t b = BodyEnd(ops, at + 1, end);
    if (b < 0 || ops[size_t(b)].kind != FastKind::kBranchEnd) return FastKind::kGeneric;
    const FastOp& clause = ops[size_t(at)];
    const int32_t next = clause.kind == FastKind::kElse ? end
                         : clause.next != 0             ? clause.next
                                                        : end;
    if (next != b + 1) return FastKind::kGeneric;
    if (next == end) return FastKind::kIfBlock;
    const FastKind kind = ops[size_t(next)].kind;
    if (kind != FastKind::kElseIf && kind != FastKind::kElseIfPair && kind != FastKind::kElse) {
      return FastKind::kGeneric;
    }
    at = next;
  }
}

// The clause fields of a block that BlockKind fused as kIfBlock, head at pc: how each clause
// decides, its body's length and the next clause.
void DescribeClauses(std::vector<FastOp>* ops, int32_t pc) {
  const int32_t end = (*ops)[size_t(pc)].end;
  for (int32_t at = pc;;) {
    FastOp& clause = (*ops)[size_t(at)];
    const int32_t branch_end = BodyEnd(*ops, at + 1, end);
    clause.body_count = uint8_t(branch_end - at - 1);
    const bool pair = clause.kind == FastKind::kIfPair || clause.kind == FastKind::kElseIfPair;
    clause.pair_condition = pair;
    clause.clause_form = clause.kind == FastKind::kElse     ? kClauseElse
                         : pair && clause.compare_mask != 0 ? kClauseCompare
                                                            : kClauseOther;
    const int32_t next = branch_end + 1;
    clause.clause_next = next == end ? 0 : next;
    if (next == end) return;
    at = next;
  }
}

// The clause table of a kIfBlock (described) headed at pc whose clauses, but for an ELSE at the
// end, all compare the head's left slot for equality with a constant from 0 to 63 on the right:
// such a clause is taken exactly when the slot holds its constant, so the first clause with
// each constant, or the ELSE (or none) for every other value, can be looked up.
void BuildSwitchTable(std::vector<FastOp>* ops, int32_t pc, SlotTable* table) {
  constexpr int64_t kValues = 64;
  const VarSlot* const subject = (*ops)[size_t(pc)].left;
  std::vector<int32_t> by_value(size_t(kValues), -1);
  int32_t otherwise = -1;
  int64_t size = 0;
  for (int32_t at = pc;;) {
    const FastOp& clause = (*ops)[size_t(at)];
    if (clause.clause_form == kClauseElse) {
      otherwise = at;
      break;
    }
    const VarSlot* constant = clause.right;
    if (clause.clause_form != kClauseCompare || clause.compare_mask != 0b010 ||
        clause.left != subject || constant->kind != SlotKind::kConstant || constant->constant < 0 ||
        constant->constant >= kValues) {
      return;
    }
    int32_t& entry = by_value[size_t(constant->constant)];
    if (entry < 0) entry = at;
    size = std::max(size, constant->constant + 1);
    if (clause.clause_next == 0) break;
    at = clause.clause_next;
  }
  // The table holds each clause's instruction plus 1, so that 0 stands for none.
  for (int32_t& entry : by_value) entry = (entry >= 0 ? entry : otherwise) + 1;
  std::vector<int32_t>& tables = table->switch_tables;
  tables.push_back(int32_t(size));
  tables.push_back(otherwise + 1);
  (*ops)[size_t(pc)].switch_at = int32_t(tables.size());
  tables.insert(tables.end(), by_value.begin(), by_value.begin() + size);
}

}  // namespace

void BuildFastOps(script::ScriptProgram* program) {
  CompiledScript& compiled = program->compiled;
  std::vector<FastOp>& ops = compiled.fast_ops;
  ops.assign(size_t(program->instruction_count), FastOp{});
  compiled.slot_table = std::make_unique<SlotTable>();
  compiled.reg_code.clear();
  compiled.reg_targets.clear();
  std::vector<RegisterOffsets> offsets(ops.size());
  slots::Builder builder{compiled.slot_table.get(), &compiled.reg_code};
  if (program->handler_pair[1] != nullptr && program->arg_records != nullptr) {
    for (int32_t pc = 0; pc < program->instruction_count; ++pc) {
      ops[size_t(pc)] = DecodeInstruction(*program, pc);
      offsets[size_t(pc)] = AddRegisterCode(ops[size_t(pc)], &builder, &compiled.reg_targets);
    }
    TranslateCallValues(program, &builder);
  }
  // The vectors have stopped growing: the records can point into them.
  slots::BindSlots(compiled.slot_table.get(), &compiled.reg_code);
  BindCallValues(program, compiled.reg_code);
  for (RegTarget& target : compiled.reg_targets)
    slots::BindTarget(compiled.slot_table.get(), &target);
  for (size_t pc = 0; pc < ops.size(); ++pc) {
    FastOp& op = ops[pc];
    op.slots = compiled.slot_table.get();
    if (offsets[pc].code >= 0) op.code = &compiled.reg_code[size_t(offsets[pc].code)];
    if (offsets[pc].target >= 0) {
      op.target = &compiled.reg_targets[size_t(offsets[pc].target)];
      AccumulateInPlace(&op, &compiled.reg_code[size_t(offsets[pc].code)]);
    }
    FuseShortCode(&op);
    FixLetOperator(&op);
  }
  // Whole blocks, once every record's own kind is known. The head keeps its fields; only its
  // kind changes, and the records inside keep theirs for jumps into the block.
  for (size_t pc = 0; pc < ops.size(); ++pc) {
    const FastKind block = BlockKind(ops, int32_t(pc));
    if (block == FastKind::kGeneric) continue;
    if (block == FastKind::kIfBlock) {
      DescribeClauses(&ops, int32_t(pc));
      BuildSwitchTable(&ops, int32_t(pc), compiled.slot_table.get());
    }
    ops[pc].pair_condition = ops[pc].kind == FastKind::kIfPair;
    ops[pc].kind = block;
  }
  program->fast_ops = ops.data();
}

void RunFastOps(ScriptTask* task) {
  const FastOp* const ops = task->fast_ops;
  // With compiled forms off every expression belongs to the token loop, and so does every
  // instruction.
  if (!g_fast_executor_enabled || !expr::g_compiled_forms_enabled || ops == nullptr) return;
  const uint32_t count = static_cast<uint32_t>(task->instruction_count);
  int32_t pc = task->pc;
  if (static_cast<uint32_t>(pc) >= count) return;
  // Nothing the executor runs declares, resizes or retypes a variable, or reads the pass
  // counter of another task: the slots stay valid for the whole run once checked here, and the
  // pass counter's slot moves only with the loop depth.
  SlotTable* const slots = ops[pc].slots;
  if (slots == nullptr) return;  // records not built by BuildFastOps
  ValidateSlots(slots);
  // The innermost loop's frame, while the loop depth stays as it is (frames live as long as
  // their task).
  LoopFrame* loop = AfterLoopChange(slots, task);
  AimCallSlots(slots, task);
  // Quit may be asked for from outside the running handler (another thread, a signal). Nothing
  // the executor runs sets it, so it is looked at after every jump that may go backwards:
  // every cycle of instructions has one, and a run without one ends at a handler, after which
  // the dispatch loop looks at it. The flag is read through volatile: the loop body may have no
  // call after which it must be read again, and the thread that serves the windows may set it.
  //
  // Each instruction ends with its own jump to the next one's code (threaded dispatch): one
  // indirect jump per instruction, which the processor predicts per place.
  static void* const kCode[] = {
      &&generic,         &&nop,           &&let_integer,     &&if_op,           &&else_if,
      &&else_op,         &&branch_end,    &&if_end,          &&loop_end,        &&loop_break,
      &&block_break,     &&loop_continue, &&block_continue,  &&gosub,           &&return_op,
      &&let_slot,        &&let_pair,      &&if_op,           &&else_if,         &&let_slot_add,
      &&if_block,        &&while_block,   &&let_slot_assign, &&let_pair_assign, &&let_pair_add,
      &&let_code_assign, &&let_code_add,  &&let_rem_constant};
  static_assert(sizeof kCode / sizeof kCode[0] == size_t(FastKind::kLetRemConstant) + 1);
  const FastOp* op = nullptr;
#define CORVANE_NEXT()                                  \
  do {                                                  \
    if (static_cast<uint32_t>(pc) >= count) goto leave; \
    op = &ops[pc];                                      \
    goto* kCode[static_cast<uint8_t>(op->kind)];        \
  } while (0)
#define CORVANE_JUMPED(FROM)                                                                  \
  do {                                                                                        \
    if (pc <= (FROM) && *static_cast<volatile const bool*>(&runtime::QuitFlag())) goto leave; \
    CORVANE_NEXT();                                                                           \
  } while (0)
  CORVANE_NEXT();

generic:
  task->pc = pc;
  return;
nop:
  ++pc;
  CORVANE_NEXT();
let_integer:
  if (!LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
// The LET labels spell out LetRecord's two steps: written through it, the compiler gave the
// loop's registers away and the counted loop took twice as long.
let_slot:
  if (!LetFast<LetForm::kSlot, -1>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_slot_add:
  if (!LetFast<LetForm::kSlot, let::kAdd>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_pair:
  if (!LetFast<LetForm::kPair, -1>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_slot_assign:
  if (!LetFast<LetForm::kSlot, let::kAssign>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_pair_assign:
  if (!LetFast<LetForm::kPair, let::kAssign>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_pair_add:
  if (!LetFast<LetForm::kPair, let::kAdd>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_code_assign:
  if (!LetFast<LetForm::kCode, let::kAssign>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_code_add:
  if (!LetFast<LetForm::kCode, let::kAdd>(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_rem_constant:
  if (!LetRemConstant(*op) && !LetOutOfLine(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
if_op : {
  const int depth = task->block_depth;
  if (depth + 1 >= kMaxBlockDepth || !task->block_stack[depth]) goto generic;
  const int condition = Decide(*op, op->kind == FastKind::kIfPair);
  if (condition < 0) goto generic;
  WriteBlockFrame(*task->block_stack[depth], task, pc, op->end);
  task->block_depth = int8_t(depth + 1);
  const int32_t at = pc;
  if (condition != 0) {
    ++pc;
  } else {
    pc = op->next != 0 ? op->next : op->end;
    pc = SkipFalseClauses(ops, count, pc, op->end);
  }
  CORVANE_JUMPED(at);
}
else_if : {
  const int depth = task->block_depth;
  if (depth <= 0) goto generic;
  const int condition = Decide(*op, op->kind == FastKind::kElseIfPair);
  if (condition < 0) goto generic;
  const int32_t at = pc;
  pc = condition != 0 ? pc + 1 : op->next != 0 ? op->next : task->Block(depth - 1).end_pc;
  CORVANE_JUMPED(at);
}
if_block : {
  const int32_t at = RunIfBlock(ops, task, pc);
  if (at < 0) {
    pc = ~at;
    goto generic;
  }
  pc = at;
  CORVANE_NEXT();
}
while_block : {
  const int32_t at = RunWhileBlock(ops, task, pc);
  if (at < 0) {
    pc = ~at;
    goto generic;
  }
  pc = at;
  CORVANE_NEXT();
}
else_op:
  if (task->block_depth <= 0) goto generic;
  ++pc;
  CORVANE_NEXT();
branch_end : {
  if (task->block_depth <= 0) goto generic;
  const int32_t at = pc;
  pc = task->Block(task->block_depth - 1).end_pc;
  // The clause's end leads to the block's IFEND, which closes the block: done here at once.
  if (static_cast<uint32_t>(pc) < count && ops[pc].kind == FastKind::kIfEnd) {
    CloseBlock(task);
    ++pc;
  }
  CORVANE_JUMPED(at);
}
if_end:
  if (task->block_depth <= 0) goto generic;
  CloseBlock(task);
  ++pc;
  CORVANE_NEXT();
loop_end : {
  if (loop == nullptr) goto generic;
  const int32_t at = pc;
  pc = EndLoopPass(task, *loop, pc + 1);
  if (pc == at + 1) loop = AfterLoopChange(slots, task);  // the loop closed
  CORVANE_JUMPED(at);
}
gosub : {
  const int32_t at = pc;
  if (!RunCall<true>(slots, task, pc, &loop)) goto generic;
  pc = task->pc;
  CORVANE_JUMPED(at);
}
return_op : {
  const int32_t at = pc;
  if (!RunCall<false>(slots, task, pc, &loop)) goto generic;
  pc = task->pc;
  CORVANE_JUMPED(at);
}
loop_break : {
  const int k = task->loop_depth - 1;
  if (k < 0) goto generic;
  ClearFetch();
  const int32_t at = pc;
  pc = BreakLoop(task, k);
  CORVANE_JUMPED(at);
}
loop_continue : {
  const int k = task->loop_depth;
  if (k <= 0) goto generic;
  ClearFetch();
  const int32_t at = pc;
  pc = ContinueLoop(task, k - 1);
  CORVANE_JUMPED(at);
}
block_break : {
  const int k = task->block_depth;
  if (k <= 0) goto generic;
  ClearFetch();
  const int32_t at = pc;
  pc = BreakBlock(task, k - 1);
  loop = AfterLoopChange(slots, task);
  CORVANE_JUMPED(at);
}
block_continue : {
  const int k = task->block_depth;
  if (k <= 0) goto generic;
  ClearFetch();
  const int32_t at = pc;
  pc = ContinueBlock(task, k - 1);
  loop = AfterLoopChange(slots, task);
  CORVANE_JUMPED(at);
}
leave:
  task->pc = pc;
#undef CORVANE_NEXT
#undef CORVANE_JUMPED
}

void EnableFastExecutor(bool on) {
  g_fast_executor_enabled = on;
}
bool FastExecutorEnabled() {
  return g_fast_executor_enabled;
}

}  // namespace corvane::vm
