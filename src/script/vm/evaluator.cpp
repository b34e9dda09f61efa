// The evaluator's entry points and token loop. Each token is dispatched through a 256-entry
// table of handlers indexed by its opcode byte; the handlers live in expr_*.cpp.
#include "script/vm/evaluator.h"

#include <array>
#include <cstring>
#include <new>

#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "script/vm/expr_cache.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_state.h"

namespace corvane::vm {
namespace expr {

// Shared by every evaluation. The entry points read their result from element 0 (ints, reals or
// slots) after the evaluation.
EvalState g_eval;

namespace {

using ExprOpTable = std::array<ExprOpHandler, 256>;

// Fills every opcode that no install function claims. It reports an error and returns false, which
// makes Run stop.
bool UnknownOpcode(const uint8_t*, uint32_t) {
  return Fail(kErrorUnknownOpcode);
}

// Installs run after the fill, so they overwrite it. Only the variable ops differ between the two
// tables.
ExprOpTable BuildTable(bool load_time) {
  ExprOpTable table;
  table.fill(&UnknownOpcode);
  InstallArithmeticOps(table.data());
  InstallTextOps(table.data());
  if (load_time) {
    InstallLoadTimeVariableOps(table.data());
  } else {
    InstallVariableOps(table.data());
  }
  return table;
}

const ExprOpTable& NormalTable() {
  static const ExprOpTable table = BuildTable(false);
  return table;
}
const ExprOpTable& LoadTimeTable() {
  static const ExprOpTable table = BuildTable(true);
  return table;
}

// Runs every token of the expression. Never reads at or past `length`: a header that does not
// fit, or one that claims more operand bytes than remain, stops the evaluation with an error.
bool Run(const uint8_t* expr, uint32_t length, bool int_arith) {
  EvalState& s = g_eval;
  // Stays null until UseLoadTimeOpcodes is first called; the normal table is the default.
  if (s.table == nullptr) s.table = NormalTable().data();
  s.top = 0;
  // Slot 0 means "not a string", so string slots start at 1. Element 0 is cleared so that an empty
  // expression yields 0 and no text.
  s.next_slot = 1;
  s.depth = 0;
  s.last = LastVariable{};
  s.last_index_count = 0;
  s.ints[0] = 0;
  s.reals[0] = 0;
  s.slots[0] = 0;
  s.failed = false;
  s.mode_int_arith = int_arith;
  const ExprOpHandler* table = s.table;
  uint32_t pos = 0;
  while (pos < length) {
    const uint32_t remaining = length - pos;
    // Every token needs a 3-byte header. For example, with length 5 and pos 3, remaining is 2 and
    // the evaluation stops.
    if (remaining < 3) return LimitError(kErrorMalformedExpression);
    const uint8_t opcode = expr[pos];
    // Little-endian: the bytes 0x05 0x01 give 261.
    const uint32_t operand_length = expr[pos + 1] | static_cast<uint32_t>(expr[pos + 2]) << 8;
    // Comparing against remaining - 3, rather than computing pos + 3 + L, cannot overflow.
    if (operand_length > remaining - 3) return LimitError(kErrorMalformedExpression);
    if (!table[opcode](expr + pos + 3, operand_length)) {
      s.failed = true;
      return false;
    }
    pos += 3 + operand_length;
  }
  return true;
}

// Evaluates through the compiled form when it applies, else through the token loop. Without a
// record's compiled form, the cache compiles the expression on first use.
[[gnu::always_inline]] inline void Evaluate(const uint8_t* expr, uint32_t length, bool int_arith,
                                            const CompiledExpression* compiled = nullptr) {
  const EvalState& s = g_eval;
  // Load-time and reference-only evaluations always use the token loop. When the compiled or
  // cached run returns false, the token loop runs too.
  if (!s.load_time && !s.reference_only) {
    if (compiled ? RunCompiled(*compiled, int_arith) : RunCached(expr, length, int_arith)) {
      return;
    }
  }
  Run(expr, length, int_arith);
}

// Copies at most capacity - 1 bytes and leaves room for the NUL. For example, a string of length
// 10 with capacity 4 copies 3 bytes and returns 3.
uint32_t CopyText(char* out, uint32_t capacity) {
  const EvalState& s = g_eval;
  if (s.slots[0] == 0 || out == nullptr || capacity == 0) return 0;
  uint32_t length = s.lengths[s.slots[0]];
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(out, s.buffers[s.slots[0]].get(), length);
  out[length] = '\0';
  return length;
}

}  // namespace

// Returns false so that a handler can write `return Fail(id)`.
bool Fail(int32_t error_id) {
  runtime::ReportScriptError(error_id);
  g_eval.failed = true;
  return false;
}

bool LimitError(int32_t error_id) {
  return Fail(error_id);
}

// In integer arithmetic the value is truncated into ints and the real part is zeroed. Slot 0 marks
// the element as not a string.
bool PushReal(double value) {
  EvalState& s = g_eval;
  if (s.top >= kStackCapacity) return LimitError(kErrorStackOverflow);
  if (IntArith()) {
    s.ints[s.top] = TruncateToInt64(value);
    s.reals[s.top] = 0;
  } else {
    s.ints[s.top] = 0;
    s.reals[s.top] = value;
  }
  s.slots[s.top] = 0;
  ++s.top;
  return true;
}

// The stack is checked before the slot count. Buffers are allocated on a slot's first use and kept
// for later evaluations.
char* PushStringSlot(uint16_t* slot_out) {
  EvalState& s = g_eval;
  if (s.top >= kStackCapacity) {
    LimitError(kErrorStackOverflow);
    return nullptr;
  }
  if (s.next_slot > kStringSlots) {
    LimitError(kErrorTooManyStrings);
    return nullptr;
  }
  const int32_t slot = s.next_slot;
  if (!s.buffers[slot]) {
    s.buffers[slot].reset(new (std::nothrow) char[kStringCapacity]);
    if (!s.buffers[slot]) {
      // No message: the run ends with the frame.
      runtime::QuitFlag() = true;
      s.failed = true;
      return nullptr;
    }
  }
  ++s.next_slot;
  s.ints[s.top] = 0;
  s.reals[s.top] = 0;
  s.slots[s.top] = static_cast<uint16_t>(slot);
  // A reused buffer starts empty.
  s.lengths[slot] = 0;
  s.buffers[slot][0] = '\0';
  ++s.top;
  *slot_out = static_cast<uint16_t>(slot);
  return s.buffers[slot].get();
}

bool PushText(const char* text, uint32_t length) {
  // Room is left for the NUL, so the longest text is 4095 bytes.
  if (length >= kStringCapacity) return LimitError(kErrorTextTooLong);
  uint16_t slot = 0;
  char* buffer = PushStringSlot(&slot);
  if (buffer == nullptr) return false;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  g_eval.lengths[slot] = length;
  return true;
}

}  // namespace expr

using expr::g_eval;

int64_t EvalIntegerIntArith(const uint8_t* expr, uint32_t length) {
  expr::Evaluate(expr, length, true);
  return g_eval.ints[0];
}
int64_t EvalIntegerRealArith(const uint8_t* expr, uint32_t length) {
  expr::Evaluate(expr, length, false);
  return expr::TruncateToInt64(g_eval.reals[0]);
}
double EvalRealIntArith(const uint8_t* expr, uint32_t length) {
  expr::Evaluate(expr, length, true);
  return static_cast<double>(g_eval.ints[0]);
}
uint32_t EvalTextIntArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity) {
  expr::Evaluate(expr, length, true);
  return expr::CopyText(out, capacity);
}
uint32_t EvalTextRealArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity) {
  expr::Evaluate(expr, length, false);
  return expr::CopyText(out, capacity);
}

int64_t EvalIntegerBySelector(int32_t selector, const uint8_t* expr, uint32_t length,
                              const CompiledExpression* compiled) {
  // Selectors 2 and 4 read reals[0]; every other selector reads ints[0].
  const bool int_arith = !RealArithmeticSelector(selector);
  expr::Evaluate(expr, length, int_arith, compiled);
  return int_arith ? g_eval.ints[0] : expr::TruncateToInt64(g_eval.reals[0]);
}
double EvalRealBySelector(int32_t selector, const uint8_t* expr, uint32_t length,
                          const CompiledExpression* compiled) {
  const bool int_arith = !RealArithmeticSelector(selector);
  expr::Evaluate(expr, length, int_arith, compiled);
  return int_arith ? static_cast<double>(g_eval.ints[0]) : g_eval.reals[0];
}
uint32_t EvalTextBySelector(int32_t selector, const uint8_t* expr, uint32_t length, char* out,
                            uint32_t capacity, const CompiledExpression* compiled) {
  // Text results use real arithmetic only for selector 4.
  expr::Evaluate(expr, length, selector != 4, compiled);
  return expr::CopyText(out, capacity);
}
double EvalRealRealArith(const uint8_t* expr, uint32_t length, const CompiledExpression* compiled) {
  expr::Evaluate(expr, length, false, compiled);
  return g_eval.reals[0];
}

bool LastEvaluationFailed() {
  return g_eval.failed;
}

// Also sets load_time, which keeps Evaluate off the compiled and cached paths.
void UseLoadTimeOpcodes(bool on) {
  g_eval.load_time = on;
  g_eval.table = on ? expr::LoadTimeTable().data() : expr::NormalTable().data();
}
bool VariableSeen() {
  return g_eval.variable_seen;
}
void ClearVariableSeen() {
  g_eval.variable_seen = false;
}

void SetReferenceOnly(bool on) {
  g_eval.reference_only = on;
}
bool ReferenceOnly() {
  return g_eval.reference_only;
}

// Run clears it at the start of each evaluation, so it describes only the latest one.
const LastVariable& LastVariableRecord() {
  return g_eval.last;
}
int LastIndexCount() {
  return g_eval.last_index_count;
}
const int64_t* LastIndexValues() {
  return g_eval.last_indices;
}

}  // namespace corvane::vm
