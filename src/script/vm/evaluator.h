// The expression evaluator: runs the postfix token bytes of one argument expression on a value
// stack whose elements have an integer, a real and a string part.
//
// Token: opcode byte, operand length L (uint16 little-endian), L operand bytes. An expression is
// a (bytes, length) pair; the evaluator never reads at or past `length`, whatever the token
// headers claim.
#pragma once
#include <cstdint>

namespace corvane::vm {

// Evaluation modes: the result type the entry delivers and the arithmetic of tokens outside
// index lists (odd modes: integer arithmetic, even modes: real arithmetic).
enum class EvalMode : uint8_t {
  kIntegerResult = 1,  // integer arithmetic
  kRealResult = 2,     // real arithmetic
  kTextIntArith = 3,
  kTextRealArith = 4,
};

// An argument record's expression compiled when its script was loaded (expr_compiled.h). Every
// entry below takes one, optionally: with nullptr (or an uncompiled form) expressions met for the
// first time are compiled into a cache keyed by their address.
struct CompiledExpression;

// Entry points, one per (result type, arithmetic) pair. Every entry reads at most `length` bytes.
int64_t EvalIntegerIntArith(const uint8_t* expr, uint32_t length);   // mode 1
int64_t EvalIntegerRealArith(const uint8_t* expr, uint32_t length);  // mode 2, truncated
double EvalRealIntArith(const uint8_t* expr, uint32_t length);       // mode 1, converted
double EvalRealRealArith(const uint8_t* expr, uint32_t length,
                         const CompiledExpression* compiled = nullptr);  // mode 2
// Text entries: when element 0 is a string, copy it NUL-terminated into out (cut to fit
// capacity, at least 1) and return its length; otherwise write nothing and return 0.
uint32_t EvalTextIntArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity);
uint32_t EvalTextRealArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity);

// Selectors 2 and 4 ask for real arithmetic; every other value for integer arithmetic.
inline bool RealArithmeticSelector(int32_t selector) {
  return selector == 2 || selector == 4;
}

// The entries chosen by an argument record's selector (1..4; anything else behaves as 1):
//   integer result: 1 int, 2 real truncated, 3 int, 4 real truncated
//   real result:    1 int converted, 2 real, 3 int converted, 4 real
//   text result:    1, 2, 3 integer arithmetic, 4 real arithmetic
int64_t EvalIntegerBySelector(int32_t selector, const uint8_t* expr, uint32_t length,
                              const CompiledExpression* compiled = nullptr);
double EvalRealBySelector(int32_t selector, const uint8_t* expr, uint32_t length,
                          const CompiledExpression* compiled = nullptr);
uint32_t EvalTextBySelector(int32_t selector, const uint8_t* expr, uint32_t length, char* out,
                            uint32_t capacity, const CompiledExpression* compiled = nullptr);

// True when the last evaluation stopped early (an error was reported, or a load-time table
// met a variable). Callers normally rely on the quit flag instead.
bool LastEvaluationFailed();

// The load-time opcode table: every variable-reading opcode fails and raises the
// variable-seen flag. Used while a loaded script's constant label names are resolved.
void UseLoadTimeOpcodes(bool on);
bool VariableSeen();
void ClearVariableSeen();

// Reference-only mode: variable tokens outside any index list record their variable (and, for
// an index list, its indices) without pushing anything and without checking that it exists.
void SetReferenceOnly(bool on);
bool ReferenceOnly();

// Reference kinds, from the byte after a variable token's header.
enum ReferenceKind : uint8_t {
  kReadValue = 0,
  kReferenceGrave = 1,  // "`"
  kReferenceHash = 2,   // "#"
};

// The last variable the evaluator touched: argument access uses it for output variables.
// Cleared at the start of every evaluation.
struct LastVariable {
  int32_t number = 0;
  int64_t element = 0;
  bool whole = false;  // the whole variable (no index list) was named
  uint8_t kind = 0;    // ReferenceKind
};
const LastVariable& LastVariableRecord();

// The indices of the index list closed last (at most kMaxIndices).
constexpr int kMaxIndices = 8;
int LastIndexCount();
const int64_t* LastIndexValues();

// A reference value as kinds 1 and 2 push it: number in the high 32 bits (plus the high half of
// the element), element in the low 32 bits.
constexpr int64_t MakeReference(int32_t number, int64_t element) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) +
                              static_cast<uint64_t>(element));
}
constexpr int32_t ReferenceNumber(int64_t reference) {
  return static_cast<int32_t>(static_cast<uint64_t>(reference) >> 32);
}
constexpr int64_t ReferenceElement(int64_t reference) {
  return static_cast<int64_t>(static_cast<uint32_t>(reference));
}

// Limits of one evaluation. Exceeding any of them is a script error (see expr_limits.h).
constexpr int kStackCapacity = 1024;
constexpr int kStringSlots = 1023;  // slots 1..1023
constexpr uint32_t kStringCapacity = 4096;
constexpr int kMaxIndexNesting = 128;

}  // namespace corvane::vm
