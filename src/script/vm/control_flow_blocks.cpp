// Blocks (IF ... IFEND) and counted loops (LOOP ... LOOPEND) with their break and continue.
#include "runtime/error_report.h"
#include "script/vm/control_flow.h"
#include "script/vm/control_flow_support.h"
#include "script/vm/control_frames.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_quick.h"

namespace corvane::vm {
using namespace flow;

namespace {

constexpr runtime::ErrorId kLoopEndWithoutLoop = 108120;

// Opens the block of the IF at pc (its frame at depth), ending at end.
void OpenIfBlock(ScriptTask* task, BlockFrame& frame, int depth, int32_t pc, int32_t end) {
  frame.saved_loop_depth = task->loop_depth;
  frame.start_pc = pc;
  frame.end_pc = end;
  task->block_depth = int8_t(depth + 1);
}

// IF with any number of records, any selector and any expression.
[[gnu::noinline]] int8_t GeneralIf() {
  const ExecutionContext& exec = Exec();
  ScriptTask* task = exec.running_task;
  int depth = task->block_depth;
  if (depth + 1 >= kMaxBlockDepth) return ReportTooDeep(kIf, kMaxBlockDepth);
  const int count = task->arg_counts[exec.current_pc];
  const script::ArgRecord* records = count > 0 ? task->arg_records[exec.current_pc] : nullptr;
  auto target = [&](int k) { return k <= count ? int32_t(records[k - 1].expr_length) : 0; };
  const int32_t next = target(2);
  const int32_t end = target(3);
  OpenIfBlock(task, task->Block(depth), depth, exec.current_pc, end);
  int64_t condition = 0;
  if (count >= 1) {
    const script::ArgRecord& record = records[0];
    condition = EvalIntegerBySelector(record.selector, task->expression_data + record.expr_offset,
                                      record.expr_length, CompiledRecord(1));
  }
  if (condition == 0) task->pc = next != 0 ? next : end;
  return 0;
}

}  // namespace

// IF runs on every pass of every WHILE loop. Its usual form (a condition in integer arithmetic
// that compiled, the two jump records, a block frame already allocated) takes the short path;
// the condition is computed first there, which no one can tell apart, since a compiled
// expression changes nothing and falls back before anything was done.
int8_t CmdIf() {
  const ExecutionContext& exec = Exec();
  ScriptTask* task = exec.running_task;
  const int depth = task->block_depth;
  const int32_t pc = exec.current_pc;
  const CompiledExpression* compiled = CompiledRecordsOf(task, pc);
  if (depth + 1 >= kMaxBlockDepth || task->arg_counts[pc] != 3 || compiled == nullptr ||
      !task->block_stack[depth]) {
    return GeneralIf();
  }
  const script::ArgRecord* records = task->arg_records[pc];
  int64_t condition = 0;
  if (RealArithmeticSelector(records[0].selector) ||
      !expr::QuickIntegerValue(compiled[0], &condition)) {
    return GeneralIf();
  }
  const int32_t next = int32_t(records[1].expr_length);
  const int32_t end = int32_t(records[2].expr_length);
  OpenIfBlock(task, *task->block_stack[depth], depth, pc, end);
  if (condition == 0) task->pc = next != 0 ? next : end;
  return 0;
}

int8_t CmdElseIf() {
  ScriptTask* task = Task();
  if (task->block_depth <= 0) return ReportUnmatched(kElseIf, kIf);
  if (!Record(1)) return 0;
  // The usual clause: a compiled integer condition and its jump record, as IF's short path.
  const CompiledExpression* compiled = CompiledRecord(1);
  int64_t condition = 0;
  if (compiled != nullptr && !RealArithmeticSelector(Record(1)->selector) &&
      expr::QuickIntegerValue(*compiled, &condition)) {
    if (condition == 0) {
      task->pc = Target(2) != 0 ? Target(2) : task->Block(task->block_depth - 1).end_pc;
    }
    return 0;
  }
  if (EvaluateRecord(1) == 0) {
    task->pc = Target(2) != 0 ? Target(2) : task->Block(task->block_depth - 1).end_pc;
  }
  return 0;
}

int8_t CmdBranchEnd() {
  ScriptTask* task = Task();
  // The compiler's texts name ELSEIF for a stray branch end as well.
  if (task->block_depth <= 0) return ReportUnmatched(kElseIf, kIf);
  task->pc = task->Block(task->block_depth - 1).end_pc;
  return 0;
}

int8_t CmdBlockBreak() {
  int64_t n = 0;
  if (!FetchCount(kBlockBreak, &n)) return -1;
  if (n <= 0) return 0;
  ScriptTask* task = Task();
  int64_t k = task->block_depth - n + 1;
  if (k <= 0) return ReportUnmatched(kBlockBreak, kIf);
  task->pc = BreakBlock(task, int(k - 1));
  return 0;
}

int8_t CmdBlockContinue() {
  int64_t n = 0;
  if (!FetchCount(kBlockContinue, &n)) return -1;
  if (n <= 0) return 0;
  ScriptTask* task = Task();
  int64_t k = task->block_depth - n + 1;
  // The texts of this error name NOP, as the compiler's messages do.
  if (k <= 0) return ReportUnmatched(kNop, kIf);
  task->pc = ContinueBlock(task, int(k - 1));
  return 0;
}

int8_t CmdIfEnd() {
  ScriptTask* task = Task();
  if (task->block_depth <= 0) return ReportUnmatched(kIfEnd, kIf);
  CloseBlock(task);
  return 0;
}

int8_t CmdLoop() {
  if (FetchArguments(kLoop) != 0) return -1;
  ScriptTask* task = Task();
  int depth = task->loop_depth;
  if (depth + 1 >= kMaxLoopDepth) return ReportTooDeep(kLoop, kMaxLoopDepth);
  LoopFrame& frame = task->Loop(depth);
  frame.saved_block_depth = task->block_depth;
  frame.body_start = Exec().current_pc + 1;
  frame.end_pc = Target(2);
  frame.pass = 1;
  frame.count = Integer(1);  // record 1, evaluated by the fetch
  task->loop_depth = int8_t(depth + 1);
  if (frame.count == 0) {
    frame.pass = 0;
    task->pc = frame.end_pc;
  }
  return 0;
}

int8_t CmdLoopEnd() {
  ScriptTask* task = Task();
  if (task->loop_depth <= 0) {
    runtime::ReportScriptError(kLoopEndWithoutLoop);
    return -1;
  }
  task->pc = EndLoopPass(task, task->pc);
  return 0;
}

int8_t CmdLoopBreak() {
  int64_t n = 0;
  if (!FetchCount(kLoopBreak, &n)) return -1;
  if (n <= 0) return 0;
  ScriptTask* task = Task();
  int64_t k = task->loop_depth - n;
  if (k < 0) return ReportUnmatched(kLoopBreak, kLoop);
  task->pc = BreakLoop(task, int(k));
  return 0;
}

int8_t CmdLoopContinue() {
  int64_t n = 0;
  if (!FetchCount(kLoopContinue, &n)) return -1;
  if (n <= 0) return 0;
  ScriptTask* task = Task();
  int64_t k = task->loop_depth - n + 1;
  if (k <= 0) return ReportUnmatched(kLoopContinue, kLoop);
  task->pc = ContinueLoop(task, int(k - 1));
  return 0;
}

}  // namespace corvane::vm
