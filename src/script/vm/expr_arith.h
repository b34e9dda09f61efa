// The numeric operators of expressions, shared by the token handlers and the compiled form
// so that both compute exactly the same results.
//
// NaN: real comparisons follow IEEE 754 as C++ does: "<", ">", "S", "Z" and "=" give 0 when
// either side is NaN and "!" gives 1. (Scripts do not rely on NaN comparisons.)
#pragma once
#include <cstdint>

namespace corvane::vm::expr {

using IntFn = int64_t (*)(int64_t, int64_t);
using RealFn = double (*)(double, double);

// Integer results wrap around in 64 bits, as the processor's instructions do.
inline int64_t Wrap(uint64_t v) {
  return static_cast<int64_t>(v);
}

// Real to int64 truncating toward zero; NaN and values outside the int64 range give INT64_MIN
// (what the processor's conversion instruction yields), never undefined behaviour.
inline int64_t TruncateToInt64(double value) {
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    return static_cast<int64_t>(value);
  }
  return INT64_MIN;
}

inline int64_t IntAdd(int64_t l, int64_t r) {
  return Wrap(uint64_t(l) + uint64_t(r));
}
inline int64_t IntSub(int64_t l, int64_t r) {
  return Wrap(uint64_t(l) - uint64_t(r));
}
inline int64_t IntMul(int64_t l, int64_t r) {
  return Wrap(uint64_t(l) * uint64_t(r));
}
// Division by 0 gives 0; INT64_MIN / -1 wraps to INT64_MIN instead of trapping.
inline int64_t IntDiv(int64_t l, int64_t r) {
  if (r == 0) return 0;
  if (r == -1) return Wrap(0 - uint64_t(l));
  return l / r;
}
inline int64_t IntRem(int64_t l, int64_t r) {
  if (r == 0 || r == -1) return 0;
  return l % r;
}
inline int64_t IntAnd(int64_t l, int64_t r) {
  return l & r;
}
inline int64_t IntOr(int64_t l, int64_t r) {
  return l | r;
}
inline int64_t IntXor(int64_t l, int64_t r) {
  return l ^ r;
}
inline int64_t IntLogAnd(int64_t l, int64_t r) {
  return (l != 0 && r != 0) ? 1 : 0;
}
inline int64_t IntLogOr(int64_t l, int64_t r) {
  return (l != 0 || r != 0) ? 1 : 0;
}
inline int64_t IntEqual(int64_t l, int64_t r) {
  return l == r ? 1 : 0;
}
inline int64_t IntNotEqual(int64_t l, int64_t r) {
  return l != r ? 1 : 0;
}
inline int64_t IntLess(int64_t l, int64_t r) {
  return l < r ? 1 : 0;
}
inline int64_t IntGreater(int64_t l, int64_t r) {
  return l > r ? 1 : 0;
}
inline int64_t IntLessEq(int64_t l, int64_t r) {
  return l <= r ? 1 : 0;
}
inline int64_t IntGreaterEq(int64_t l, int64_t r) {
  return l >= r ? 1 : 0;
}

inline double RealAdd(double l, double r) {
  return l + r;
}
inline double RealSub(double l, double r) {
  return l - r;
}
inline double RealMul(double l, double r) {
  return l * r;
}
inline double RealDiv(double l, double r) {
  return r == 0.0 ? 0.0 : l / r;
}
// Remainder and the bitwise operators leave the left operand as it is in real arithmetic.
inline double RealKeepLeft(double l, double) {
  return l;
}
inline double RealLogAnd(double l, double r) {
  return (l != 0.0 && r != 0.0) ? 1.0 : 0.0;
}
inline double RealLogOr(double l, double r) {
  return (l != 0.0 || r != 0.0) ? 1.0 : 0.0;
}
inline double RealEqual(double l, double r) {
  return l == r ? 1.0 : 0.0;
}
inline double RealNotEqual(double l, double r) {
  return l != r ? 1.0 : 0.0;
}
inline double RealLess(double l, double r) {
  return l < r ? 1.0 : 0.0;
}
inline double RealGreater(double l, double r) {
  return l > r ? 1.0 : 0.0;
}
inline double RealLessEq(double l, double r) {
  return l <= r ? 1.0 : 0.0;
}
inline double RealGreaterEq(double l, double r) {
  return l >= r ? 1.0 : 0.0;
}

// The operator pair of a numeric binary opcode, or false for any other byte. "+", "=" and "!"
// are listed for two numbers; strings take their own path.
struct BinaryPair {
  IntFn integer;
  RealFn real;
};
inline bool NumericBinary(uint8_t opcode, BinaryPair* out) {
  switch (opcode) {
    case '+':
      *out = {IntAdd, RealAdd};
      return true;
    case '-':
      *out = {IntSub, RealSub};
      return true;
    case '*':
      *out = {IntMul, RealMul};
      return true;
    case '/':
      *out = {IntDiv, RealDiv};
      return true;
    case '%':
      *out = {IntRem, RealKeepLeft};
      return true;
    case 'A':
      *out = {IntAnd, RealKeepLeft};
      return true;
    case 'O':
      *out = {IntOr, RealKeepLeft};
      return true;
    case '^':
      *out = {IntXor, RealKeepLeft};
      return true;
    case '&':
      *out = {IntLogAnd, RealLogAnd};
      return true;
    case '|':
      *out = {IntLogOr, RealLogOr};
      return true;
    case '=':
      *out = {IntEqual, RealEqual};
      return true;
    case '!':
      *out = {IntNotEqual, RealNotEqual};
      return true;
    case '<':
      *out = {IntLess, RealLess};
      return true;
    case '>':
      *out = {IntGreater, RealGreater};
      return true;
    case 'S':
      *out = {IntLessEq, RealLessEq};
      return true;
    case 'Z':
      *out = {IntGreaterEq, RealGreaterEq};
      return true;
    default:
      return false;
  }
}

}  // namespace corvane::vm::expr
