// The parameters and results of the running task's current call level (numbers 53..66) and the
// task parameters given when the task was started (67..69). The current level's values are in
// call frame [call depth]: a call fills the parameters of the frame it enters, a return fills the
// results of the frame it goes back to. Parameters and results are numbered from 1; element 0 is
// a spare slot that calls never fill.
#include <algorithm>

#include "script/vm/call_values.h"
#include "script/vm/execution_context.h"
#include "script/vm/system_variables_internal.h"
#include "script/vm/task.h"

namespace corvane::vm::sysvars {
namespace {

constexpr int32_t kIntParam = kIntParamVariable, kRealParam = 54, kStringParam = 55;
constexpr int32_t kAnyParamGiven = 56, kIntParamGiven = 57, kStringParamGiven = 59;
constexpr int32_t kIntResult = kIntResultVariable, kRealResult = 61, kStringResult = 62;
constexpr int32_t kAnyResultGiven = 63, kIntResultGiven = 64, kStringResultGiven = 66;
constexpr int32_t kTaskInt = 67, kTaskReal = 68, kTaskString = 69;

constexpr int32_t kAssign = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4;

ScriptTask* RunningTask() {
  return Exec().running_task;
}

// The current level's frame, or nullptr when no task runs or the frame was never used (then
// every count is 0).
CallFrame* CurrentFrame() {
  ScriptTask* task = RunningTask();
  if (!task || task->call_depth < 0 || task->call_depth >= kMaxCallDepth) return nullptr;
  return task->call_stack[task->call_depth].get();
}

// The highest element of a vector that may be read or written: its count, and never past the
// 16 values a frame holds whatever count a damaged instruction recorded.
int64_t LastElement(const CallValueFlags& flags) {
  return std::min<int64_t>(flags.count, kCallValueCount);
}

bool InVector(const CallValueFlags& flags, int64_t element) {
  return element >= 0 && element <= LastElement(flags);
}

// 57..59 and 64..66: element 0 says whether any value of the kind was given.
int64_t Given(const CallValueFlags& flags, int64_t element) {
  if (!InVector(flags, element)) return 0;
  if (element == 0) return flags.count > 0 ? 1 : 0;
  return flags.given[element] != 0 ? 1 : 0;
}

// 56 and 63: any of the three kinds, each consulted only up to its own count.
int64_t AnyGiven(const CallValueFlags* const kinds[3], int64_t element) {
  if (element < 0 || element > kCallValueCount) return 0;
  for (int k = 0; k < 3; ++k) {
    if (Given(*kinds[k], element)) return 1;
  }
  return 0;
}

struct LevelVectors {
  const int64_t* ints;
  const double* reals;
  const std::string* strings;
  const CallValueFlags* flags[3];
};

LevelVectors Parameters(const CallFrame& f) {
  return {f.int_params,
          f.real_params,
          f.string_params,
          {&f.int_param_flags, &f.real_param_flags, &f.string_param_flags}};
}
LevelVectors Results(const CallFrame& f) {
  return {f.int_results,
          f.real_results,
          f.string_results,
          {&f.int_result_flags, &f.real_result_flags, &f.string_result_flags}};
}

LevelVectors VectorsFor(const CallFrame& f, int32_t number) {
  return number < kIntResult ? Parameters(f) : Results(f);
}

int64_t ReadLevelInteger(int32_t number, int64_t element) {
  const CallFrame* frame = CurrentFrame();
  if (!frame) return 0;
  const LevelVectors v = VectorsFor(*frame, number);
  switch (number) {
    case kIntParam:
    case kIntResult:
      return InVector(*v.flags[0], element) ? v.ints[element] : 0;
    case kAnyParamGiven:
    case kAnyResultGiven:
      return AnyGiven(v.flags, element);
    default: {
      // 57..59 and 64..66 in the order integer, real, string.
      const int32_t first = number < kIntResult ? kIntParamGiven : kIntResultGiven;
      return Given(*v.flags[number - first], element);
    }
  }
}

double ReadLevelReal(int32_t number, int64_t element) {
  const CallFrame* frame = CurrentFrame();
  if (!frame) return 0.0;
  const LevelVectors v = VectorsFor(*frame, number);
  return InVector(*v.flags[1], element) ? v.reals[element] : 0.0;
}

void ReadLevelText(int32_t number, int64_t element, std::string* out) {
  const CallFrame* frame = CurrentFrame();
  if (!frame) return;
  const LevelVectors v = VectorsFor(*frame, number);
  if (InVector(*v.flags[2], element)) *out = v.strings[element];
}

// The frame the current level's parameters are written to; allocated when first written, as it
// would have been by a call.
CallFrame* WritableFrame() {
  ScriptTask* task = RunningTask();
  if (!task || task->call_depth < 0 || task->call_depth >= kMaxCallDepth) return nullptr;
  return &task->Call(task->call_depth);
}

// A value written by a script is no longer known to be in the reset state a call starts from
// (element 0 is never reset).
void MarkLive(uint32_t* live, int64_t element) {
  if (element > 0) *live |= 1u << element;
}

SystemWriteResult WriteIntParam(int32_t, int64_t element, const SystemValue& value, int32_t op) {
  CallFrame* frame = WritableFrame();
  if (frame && InVector(frame->int_param_flags, element)) {
    int64_t& slot = frame->int_params[element];
    slot = ApplyIntegerOp(op, slot, value.integer);
    MarkLive(&frame->param_live.ints, element);
  }
  return SystemWriteResult::kDone;
}

SystemWriteResult WriteRealParam(int32_t, int64_t element, const SystemValue& value, int32_t op) {
  CallFrame* frame = WritableFrame();
  if (!frame || !InVector(frame->real_param_flags, element)) return SystemWriteResult::kDone;
  double& slot = frame->real_params[element];
  MarkLive(&frame->param_live.reals, element);
  const double v = value.real;
  switch (op) {
    case kAssign:
      slot = v;
      break;
    case kAdd:
      slot += v;
      break;
    case kSubtract:
      slot -= v;
      break;
    case kMultiply:
      slot *= v;
      break;
    case kDivide:
      slot /= v;  // in double arithmetic: by 0 gives an infinity or NaN, as the processor does
      break;
    default:
      break;  // the bit and remainder operators do nothing on a real parameter
  }
  return SystemWriteResult::kDone;
}

// Task parameters 1..16 are stored at 0..15.
bool TaskSlot(int64_t element) {
  return element >= 1 && element <= kCallValueCount;
}

int64_t ReadTaskInt(int32_t, int64_t element) {
  const ScriptTask* task = RunningTask();
  return (task && TaskSlot(element)) ? task->int_params[element - 1] : 0;
}

double ReadTaskReal(int32_t, int64_t element) {
  const ScriptTask* task = RunningTask();
  return (task && TaskSlot(element)) ? task->real_params[element - 1] : 0.0;
}

void ReadTaskText(int32_t, int64_t element, std::string* out) {
  const ScriptTask* task = RunningTask();
  if (task && TaskSlot(element)) *out = task->string_params[element - 1];
}

}  // namespace

void BindCalls() {
  BindSystemIntegers(kIntParam, kIntParam, ReadIntParamDirect, WriteIntParam);
  BindSystemReals(kRealParam, kRealParam, ReadLevelReal, WriteRealParam);
  BindSystemTexts(kStringParam, kStringParam, ReadLevelText);
  BindSystemIntegers(kAnyParamGiven, kStringParamGiven, ReadLevelInteger);
  BindSystemIntegers(kIntResult, kIntResult, ReadIntResultDirect);
  BindSystemReals(kRealResult, kRealResult, ReadLevelReal);
  BindSystemTexts(kStringResult, kStringResult, ReadLevelText);
  BindSystemIntegers(kAnyResultGiven, kStringResultGiven, ReadLevelInteger);
  BindSystemIntegers(kTaskInt, kTaskInt, ReadTaskInt);
  BindSystemReals(kTaskReal, kTaskReal, ReadTaskReal);
  BindSystemTexts(kTaskString, kTaskString, ReadTaskText);
}

}  // namespace corvane::vm::sysvars

namespace corvane::vm {

// The integer parameters and results have readers of their own: calls read them every time.
int64_t ReadIntParamDirect(int32_t, int64_t element) {
  return RunningCallInteger(kIntParamVariable, element);
}
int64_t ReadIntResultDirect(int32_t, int64_t element) {
  return RunningCallInteger(kIntResultVariable, element);
}

}  // namespace corvane::vm
