// The expression evaluator: runs the postfix token bytes of one argument expression on a value
// stack whose elements have an integer, a real and a string part.
#pragma once
#include <cstdint>

namespace corvane::vm {

// Entry points, one per (result type, arithmetic) pair. Every entry reads at most `length` bytes.
int64_t EvalIntegerIntArith(const uint8_t* expr, uint32_t length);   // mode 1
int64_t EvalIntegerRealArith(const uint8_t* expr, uint32_t length);  // mode 2
double EvalRealIntArith(const uint8_t* expr, uint32_t length);       // mode 1
double EvalRealRealArith(const uint8_t* expr, uint32_t length);      // mode 2
// Text entries: when element 0 is a string, copy it NUL-terminated into out (cut to fit
// capacity, at least 1) and return its length; otherwise write nothing and return 0.
uint32_t EvalTextIntArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity);
uint32_t EvalTextRealArith(const uint8_t* expr, uint32_t length, char* out, uint32_t capacity);

// The load-time opcode table: every variable-reading opcode fails and raises the
// variable-seen flag. Used while a loaded script's constant label names are resolved.
void UseLoadTimeOpcodes(bool on);
bool VariableSeen();
void ClearVariableSeen();

// Reference-only mode: a variable token yields its reference instead of its value.
void SetReferenceOnly(bool on);

// The last variable the evaluator touched: argument access uses it for output variables.
struct LastVariable {
  int32_t number = 0;
  int64_t element = 0;
  bool whole = false;  // the whole variable (no index list) was named
};
const LastVariable& LastVariableRecord();

}  // namespace corvane::vm
