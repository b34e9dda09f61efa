// Numeric opcodes: literals, negation, and the binary operators on the integer parts (integer
// arithmetic) or the real parts (real arithmetic) of the two top elements. The operators
// themselves are in expr_arith.h.
#include <cstring>

#include "base/bytes.h"
#include "script/vm/expr_arith.h"
#include "script/vm/expr_state.h"

namespace corvane::vm::expr {
namespace {

// Pops r and combines it into l. Only the numeric parts take part; l's string slot is kept.
template <IntFn kInt, RealFn kReal>
bool Binary(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (s.top < 2) return LimitError(kErrorMalformedExpression);
  const int32_t r = --s.top;
  const int32_t l = r - 1;
  if (IntArith()) {
    s.ints[l] = kInt(s.ints[l], s.ints[r]);
  } else {
    s.reals[l] = kReal(s.reals[l], s.reals[r]);
  }
  return true;
}

bool Negate(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (!NeedOperands(1)) return false;
  const int32_t t = s.top - 1;
  if (IntArith()) {
    s.ints[t] = Wrap(0 - uint64_t(s.ints[t]));
  } else {
    s.reals[t] = -s.reals[t];
  }
  return true;
}

// Integer literals of 1, 2, 4 and 8 bytes, sign-extended.
template <int kBytes>
bool PushIntLiteral(const uint8_t* operand, uint32_t length) {
  if (length < kBytes) return LimitError(kErrorMalformedExpression);
  int64_t value;
  if constexpr (kBytes == 1) {
    value = static_cast<int8_t>(operand[0]);
  } else if constexpr (kBytes == 2) {
    value = static_cast<int16_t>(LoadU16(operand));
  } else if constexpr (kBytes == 4) {
    value = LoadI32(operand);
  } else {
    value = static_cast<int64_t>(LoadU64(operand));
  }
  return PushInteger(value);
}

bool PushRealLiteral(const uint8_t* operand, uint32_t length) {
  if (length < 8) return LimitError(kErrorMalformedExpression);
  const uint64_t bits = LoadU64(operand);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return PushReal(value);
}

bool Separator(const uint8_t*, uint32_t) {
  return true;
}

}  // namespace

// "+", "=" and "!" also take strings; they are installed by the text opcodes and fall back to
// these for two numbers.
bool NumericAdd(const uint8_t* operand, uint32_t length) {
  return Binary<IntAdd, RealAdd>(operand, length);
}

void InstallArithmeticOps(ExprOpHandler* table) {
  table['B'] = &PushIntLiteral<1>;
  table['W'] = &PushIntLiteral<2>;
  table['I'] = &PushIntLiteral<4>;
  table['L'] = &PushIntLiteral<8>;
  table['F'] = &PushRealLiteral;
  table[','] = &Separator;
  table['R'] = &Negate;
  table['+'] = &NumericAdd;
  table['-'] = &Binary<IntSub, RealSub>;
  table['*'] = &Binary<IntMul, RealMul>;
  table['/'] = &Binary<IntDiv, RealDiv>;
  table['%'] = &Binary<IntRem, RealKeepLeft>;
  table['A'] = &Binary<IntAnd, RealKeepLeft>;
  table['O'] = &Binary<IntOr, RealKeepLeft>;
  table['^'] = &Binary<IntXor, RealKeepLeft>;
  table['&'] = &Binary<IntLogAnd, RealLogAnd>;
  table['|'] = &Binary<IntLogOr, RealLogOr>;
  table['<'] = &Binary<IntLess, RealLess>;
  table['>'] = &Binary<IntGreater, RealGreater>;
  table['S'] = &Binary<IntLessEq, RealLessEq>;
  table['Z'] = &Binary<IntGreaterEq, RealGreaterEq>;
}

}  // namespace corvane::vm::expr
