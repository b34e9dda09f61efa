// The fast executor's records and its loop (fast_ops.h).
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

// LET with a fused value; anything it cannot vouch for goes the general way.
template <bool kPair>
[[gnu::always_inline]] inline bool LetFused(const FastOp& op) {
  int64_t* element = nullptr;
  int64_t value = 0;
  if (RegTargetElement(*op.target, &element) &&
      (kPair ? PairValue(op, &value) : SlotValue(op, &value))) {
    int64_t result;
    if (let::IntegerOperation(op.reg_let_operator, *element, value, &result)) *element = result;
    return true;
  }
  return LetInteger(op);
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
    int64_t taken = 0;
    if (!PairValue(clause, &taken)) return pc;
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

// The break and continue commands without records read no arguments, but the fetch they stand
// for still clears what the last fetch marked as given.
inline void ClearFetch() {
  ClearArguments();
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
  static void* const kCode[] = {&&generic,        &&nop,        &&let_integer, &&if_op,
                                &&else_if,        &&else_op,    &&branch_end,  &&if_end,
                                &&loop_end,       &&loop_break, &&block_break, &&loop_continue,
                                &&block_continue, &&gosub,      &&return_op,   &&let_slot,
                                &&let_pair,       &&if_op,      &&else_if,     &&let_slot_add};
  static_assert(sizeof kCode / sizeof kCode[0] == size_t(FastKind::kLetSlotAdd) + 1);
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
  if (!LetInteger(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_slot:
  if (!LetFused<false>(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
let_slot_add : {
  int64_t* element = nullptr;
  const int64_t* value = op->left->ptr;
  if (value == nullptr || !RegTargetElement(*op->target, &element)) {
    if (!LetInteger(*op)) goto generic;
  } else {
    *element = expr::IntAdd(*element, *value);
  }
  ++pc;
  CORVANE_NEXT();
}
let_pair:
  if (!LetFused<true>(*op)) goto generic;
  ++pc;
  CORVANE_NEXT();
if_op : {
  const int depth = task->block_depth;
  int64_t condition = 0;
  if (depth + 1 >= kMaxBlockDepth || !task->block_stack[depth] ||
      !(op->kind == FastKind::kIfPair
            ? PairValue(*op, &condition) || IntegerValue(*op->first, &condition)
            : ConditionValue(*op, &condition))) {
    goto generic;
  }
  BlockFrame& frame = *task->block_stack[depth];
  frame.saved_loop_depth = task->loop_depth;
  frame.start_pc = pc;
  frame.end_pc = op->end;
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
  int64_t condition = 0;
  if (depth <= 0 || !(op->kind == FastKind::kElseIfPair
                          ? PairValue(*op, &condition) || IntegerValue(*op->first, &condition)
                          : ConditionValue(*op, &condition))) {
    goto generic;
  }
  const int32_t at = pc;
  pc = condition != 0 ? pc + 1 : op->next != 0 ? op->next : task->Block(depth - 1).end_pc;
  CORVANE_JUMPED(at);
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
  if (!calls::FastGosub(task, pc)) goto generic;
  pc = task->pc;
  loop = AfterCall(slots, task, loop);
  CORVANE_JUMPED(at);
}
return_op : {
  const int32_t at = pc;
  if (!calls::FastReturn(task, pc)) goto generic;
  pc = task->pc;
  loop = AfterCall(slots, task, loop);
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
