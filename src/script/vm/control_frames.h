// What leaving, continuing and ending loops and blocks does to a task's frames, shared by the
// control-flow handlers and the fast executor. Each takes the index (from 0) of the frame the
// command acts on, which the caller has checked, and returns the instruction to go on at.
#pragma once
#include <cstdint>

#include "script/vm/task.h"

namespace corvane::vm {

// The innermost loop's frame, or nullptr outside loops (or before its frame exists).
inline LoopFrame* InnermostLoop(const ScriptTask* task) {
  const int depth = task->loop_depth;
  return depth > 0 && depth <= kMaxLoopDepth ? task->loop_stack[depth - 1].get() : nullptr;
}

// At the end of the innermost loop, whose frame is given: another pass goes back to the body;
// the last one closes the loop and goes on at `after` (the instruction after the end).
inline int32_t EndLoopPass(ScriptTask* task, LoopFrame& frame, int32_t after) {
  if (frame.count != -1 && frame.pass >= frame.count) {
    --task->loop_depth;
    frame.pass = 0;
    frame.count = 0;
    frame.body_start = 0;
    return after;
  }
  ++frame.pass;
  task->block_depth = frame.saved_block_depth;
  return frame.body_start;
}

inline int32_t EndLoopPass(ScriptTask* task, int32_t after) {
  return EndLoopPass(task, task->Loop(task->loop_depth - 1), after);
}

// Leaves loop k and the loops inside it: its end runs as the last pass.
inline int32_t BreakLoop(ScriptTask* task, int k) {
  LoopFrame& frame = task->Loop(k);
  task->loop_depth = int8_t(k + 1);
  frame.pass = 0;
  frame.count = 0;
  task->block_depth = frame.saved_block_depth;
  return frame.end_pc;
}

// Goes on at loop k's end, which decides on another pass.
inline int32_t ContinueLoop(ScriptTask* task, int k) {
  const LoopFrame& frame = task->Loop(k);
  task->loop_depth = int8_t(k + 1);
  task->block_depth = frame.saved_block_depth;
  return frame.end_pc;
}

// Goes on at block k's end, which closes it.
inline int32_t BreakBlock(ScriptTask* task, int k) {
  const BlockFrame& frame = task->Block(k);
  task->block_depth = int8_t(k + 1);
  task->loop_depth = frame.saved_loop_depth;
  return frame.end_pc;
}

// Closes block k and the blocks inside it and goes back to its start, which opens it again.
inline int32_t ContinueBlock(ScriptTask* task, int k) {
  const BlockFrame& frame = task->Block(k);
  task->loop_depth = frame.saved_loop_depth;
  task->block_depth = int8_t(k);
  return frame.start_pc;
}

// Closes the innermost block at its end.
inline void CloseBlock(ScriptTask* task) {
  --task->block_depth;
  task->Block(task->block_depth).end_pc = 0;
}

}  // namespace corvane::vm
