// The fast executor's records and its loop (fast_ops.h).
#include "runtime/run_control.h"
#include "script/vm/argument_access.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_frames.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_int_value.h"
#include "script/vm/expr_quick.h"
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

// LET's quick path: false, having changed nothing, when the handler must run.
[[gnu::always_inline]] inline bool LetInteger(const FastOp& op) {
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

// The break and continue commands without records read no arguments, but the fetch they stand
// for still clears what the last fetch marked as given.
inline void ClearFetch() {
  ClearArguments();
}

}  // namespace

void BuildFastOps(script::ScriptProgram* program) {
  std::vector<FastOp>& ops = program->compiled.fast_ops;
  ops.assign(size_t(program->instruction_count), FastOp{});
  if (program->handler_pair[1] != nullptr && program->arg_records != nullptr) {
    for (int32_t pc = 0; pc < program->instruction_count; ++pc) {
      ops[size_t(pc)] = DecodeInstruction(*program, pc);
    }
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
  // Quit may be asked for from outside the running handler (another thread, a signal). Nothing
  // the executor runs sets it, so it is looked at after every jump that does not go forwards:
  // every cycle of instructions has one, and a run without one ends at a handler, after which
  // the dispatch loop looks at it.
  while (static_cast<uint32_t>(pc) < count) {
    const int32_t from = pc;
    const FastOp& op = ops[pc];
    switch (op.kind) {
      case FastKind::kGeneric:
        task->pc = pc;
        return;
      case FastKind::kNop:
        ++pc;
        break;
      case FastKind::kLetInteger:
        if (!LetInteger(op)) {
          task->pc = pc;
          return;
        }
        ++pc;
        break;
      case FastKind::kIf: {
        const int depth = task->block_depth;
        int64_t condition = 0;
        if (depth + 1 >= kMaxBlockDepth || !task->block_stack[depth] ||
            !IntegerValue(*op.first, &condition)) {
          task->pc = pc;
          return;
        }
        BlockFrame& frame = *task->block_stack[depth];
        frame.saved_loop_depth = task->loop_depth;
        frame.start_pc = pc;
        frame.end_pc = op.end;
        task->block_depth = int8_t(depth + 1);
        pc = condition != 0 ? pc + 1 : (op.next != 0 ? op.next : op.end);
        break;
      }
      case FastKind::kElseIf: {
        const int depth = task->block_depth;
        int64_t condition = 0;
        if (depth <= 0 || !IntegerValue(*op.first, &condition)) {
          task->pc = pc;
          return;
        }
        if (condition != 0) {
          ++pc;
        } else {
          pc = op.next != 0 ? op.next : task->Block(depth - 1).end_pc;
        }
        break;
      }
      case FastKind::kElse:
        if (task->block_depth <= 0) {
          task->pc = pc;
          return;
        }
        ++pc;
        break;
      case FastKind::kBranchEnd:
        if (task->block_depth <= 0) {
          task->pc = pc;
          return;
        }
        pc = task->Block(task->block_depth - 1).end_pc;
        break;
      case FastKind::kIfEnd:
        if (task->block_depth <= 0) {
          task->pc = pc;
          return;
        }
        CloseBlock(task);
        ++pc;
        break;
      case FastKind::kLoopEnd:
        if (task->loop_depth <= 0) {
          task->pc = pc;
          return;
        }
        pc = EndLoopPass(task, pc + 1);
        break;
      case FastKind::kGosub:
        if (!FastGosub(task, pc)) {
          task->pc = pc;
          return;
        }
        pc = task->pc;
        break;
      case FastKind::kReturn:
        if (!FastReturn(task, pc)) {
          task->pc = pc;
          return;
        }
        pc = task->pc;
        break;
      case FastKind::kLoopBreak: {
        const int k = task->loop_depth - 1;
        if (k < 0) {
          task->pc = pc;
          return;
        }
        ClearFetch();
        pc = BreakLoop(task, k);
        break;
      }
      case FastKind::kLoopContinue: {
        const int k = task->loop_depth;
        if (k <= 0) {
          task->pc = pc;
          return;
        }
        ClearFetch();
        pc = ContinueLoop(task, k - 1);
        break;
      }
      case FastKind::kBlockBreak: {
        const int k = task->block_depth;
        if (k <= 0) {
          task->pc = pc;
          return;
        }
        ClearFetch();
        pc = BreakBlock(task, k - 1);
        break;
      }
      case FastKind::kBlockContinue: {
        const int k = task->block_depth;
        if (k <= 0) {
          task->pc = pc;
          return;
        }
        ClearFetch();
        pc = ContinueBlock(task, k - 1);
        break;
      }
    }
    // Read through volatile: the loop body may have no call after which the flag must be
    // read again, and the flag can be set from the thread that serves the windows.
    if (pc <= from && *static_cast<volatile const bool*>(&runtime::QuitFlag())) break;
  }
  task->pc = pc;
}

void EnableFastExecutor(bool on) {
  g_fast_executor_enabled = on;
}
bool FastExecutorEnabled() {
  return g_fast_executor_enabled;
}

}  // namespace corvane::vm
