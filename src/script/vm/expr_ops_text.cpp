// Text opcodes: string literals, number-to-text ("s"), text-to-number ("i"), and the operators
// that take strings as well as numbers: concatenation and (in)equality.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/dbcs.h"
#include "script/vm/expr_state.h"
#include "script/vm/expr_text_literal.h"

namespace corvane::vm::expr {

bool NumericAdd(const uint8_t* operand, uint32_t length);

bool DecodeTextLiteral(const uint8_t* operand, uint32_t length, char* out, uint32_t* text_length) {
  const uint8_t quote = operand[0];
  uint32_t n = 0;
  auto emit = [&](uint8_t byte) {
    if (n >= kStringCapacity - 1) return false;
    out[n++] = static_cast<char>(byte);
    return true;
  };
  uint32_t i = 1;
  while (i < length) {
    const uint8_t b = operand[i];
    if (b == quote) break;
    if (b == '\\') {
      if (i + 1 >= length) break;
      const uint8_t c = operand[i + 1];
      const uint8_t escaped = c == '\\' ? '\\' : c == 'n' ? '\n' : c == 't' ? '\t' : 0;
      if (escaped != 0) {
        if (!emit(escaped)) return false;
        i += 2;
      } else {
        ++i;  // dropped; the next byte is read normally
      }
      continue;
    }
    if (!emit(b)) return false;
    if (IsLeadByte(b) && i + 1 < length) {
      if (!emit(operand[i + 1])) return false;
      ++i;
    }
    ++i;
  }
  out[n] = '\0';
  // A NUL inside the literal ends the text, as for every other NUL-terminated game text.
  *text_length = static_cast<uint32_t>(std::strlen(out));
  return true;
}

namespace {

// "M": the literal's text in a new string slot.
bool PushLiteral(const uint8_t* operand, uint32_t length) {
  if (length == 0) return LimitError(kErrorMalformedExpression);
  uint16_t slot = 0;
  char* out = PushStringSlot(&slot);
  if (out == nullptr) return false;
  uint32_t text_length = 0;
  if (!DecodeTextLiteral(operand, length, out, &text_length)) {
    return LimitError(kErrorTextTooLong);
  }
  g_eval.lengths[slot] = text_length;
  return true;
}

// "s": the top element becomes its decimal text ("%f" in real arithmetic).
bool NumberToText(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (!NeedOperands(1)) return false;
  const bool int_arith = IntArith();
  const int64_t integer = s.ints[s.top - 1];
  const double real = s.reals[s.top - 1];
  --s.top;
  uint16_t slot = 0;
  char* out = PushStringSlot(&slot);
  if (out == nullptr) return false;
  if (int_arith) {
    // The decimal digits of an int64 always fit; to_chars writes what "%lld" would, faster.
    char* end = std::to_chars(out, out + kStringCapacity - 1, integer).ptr;
    *end = '\0';
    s.lengths[slot] = static_cast<uint32_t>(end - out);
    return true;
  }
  const int written = std::snprintf(out, kStringCapacity, "%f", real);
  if (written < 0 || static_cast<uint32_t>(written) >= kStringCapacity) {
    return LimitError(kErrorTextTooLong);
  }
  s.lengths[slot] = static_cast<uint32_t>(written);
  return true;
}

bool IsDecimalByte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal integer prefix of a text of digits and "-": an optional "-" then digits, wrapping
// in 64 bits; anything else ends it.
int64_t ParseDecimalPrefix(const char* text, uint32_t length) {
  uint32_t i = 0;
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint64_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// "i": the top string becomes its number. "0x" reads up to 16 hexadecimal digits (none or more
// fails without a message); otherwise only digits, "." and "-" are allowed (108210). A number on
// top is left as it is.
bool TextToNumber(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (!NeedOperands(1)) return false;
  const int32_t t = s.top - 1;
  if (s.slots[t] == 0) return true;
  const char* text = s.buffers[s.slots[t]].get();
  const uint32_t length = s.lengths[s.slots[t]];
  const bool int_arith = IntArith();
  int64_t integer = 0;
  double real = 0;
  bool is_real = false;
  if (length >= 2 && text[0] == '0' && text[1] == 'x') {
    uint32_t digits = 0;
    uint64_t value = 0;
    for (uint32_t i = 2; i < length && HexDigit(text[i]) >= 0; ++i, ++digits) {
      value = value << 4 | static_cast<uint64_t>(HexDigit(text[i]));
    }
    if (digits == 0 || digits > 16) {
      s.failed = true;
      return false;
    }
    integer = static_cast<int64_t>(value);
  } else {
    uint32_t scanned = 0;
    bool has_point = false;
    while (scanned < length && IsDecimalByte(text[scanned])) {
      has_point |= text[scanned] == '.';
      ++scanned;
    }
    if (scanned < length) return Fail(kErrorNotANumber);
    if (has_point) {
      is_real = true;
      if (std::from_chars(text, text + length, real).ec != std::errc()) real = 0;
    } else {
      integer = ParseDecimalPrefix(text, length);
    }
  }
  s.slots[t] = 0;
  if (int_arith) {
    s.ints[t] = is_real ? TruncateToInt64(real) : integer;
    s.reals[t] = 0;
  } else {
    s.reals[t] = is_real ? real : static_cast<double>(integer);
    s.ints[t] = 0;
  }
  return true;
}

// "+": numbers add; two strings concatenate into the left buffer when the result stays below
// 4096 bytes (otherwise the left string is kept); a string with a number is an error.
bool Add(const uint8_t* operand, uint32_t length) {
  EvalState& s = g_eval;
  if (!NeedOperands(2)) return false;
  const int32_t r = s.top - 1;
  const int32_t l = r - 1;
  const uint16_t left = s.slots[l];
  const uint16_t right = s.slots[r];
  if ((left | right) == 0) return NumericAdd(operand, length);
  if (left == 0 || right == 0) return Fail(kErrorStringAsNumber);
  const uint32_t left_length = s.lengths[left];
  const uint32_t right_length = s.lengths[right];
  if (left_length + right_length < kStringCapacity) {
    std::memcpy(s.buffers[left].get() + left_length, s.buffers[right].get(), right_length);
    s.lengths[left] = left_length + right_length;
    s.buffers[left][left_length + right_length] = '\0';
  }
  s.top = r;
  return true;
}

// "=" and "!": numbers compare in the current arithmetic; two strings compare byte for byte and
// the result is a number.
template <bool kEqual>
bool Equality(const uint8_t*, uint32_t) {
  EvalState& s = g_eval;
  if (!NeedOperands(2)) return false;
  const int32_t r = s.top - 1;
  const int32_t l = r - 1;
  const uint16_t left = s.slots[l];
  const uint16_t right = s.slots[r];
  bool equal;
  if ((left | right) == 0) {
    equal = IntArith() ? s.ints[l] == s.ints[r] : s.reals[l] == s.reals[r];
  } else if (left == 0 || right == 0) {
    return Fail(kErrorStringAsNumber);
  } else {
    equal = s.lengths[left] == s.lengths[right] &&
            std::memcmp(s.buffers[left].get(), s.buffers[right].get(), s.lengths[left]) == 0;
  }
  const bool result = kEqual ? equal : !equal;
  s.slots[l] = 0;
  if (IntArith()) {
    s.ints[l] = result ? 1 : 0;
    s.reals[l] = 0;
  } else {
    s.reals[l] = result ? 1.0 : 0.0;
    s.ints[l] = 0;
  }
  s.top = r;
  return true;
}

}  // namespace

void InstallTextOps(ExprOpHandler* table) {
  table['M'] = &PushLiteral;
  table['s'] = &NumberToText;
  table['i'] = &TextToNumber;
  table['+'] = &Add;
  table['='] = &Equality<true>;
  table['!'] = &Equality<false>;
}

}  // namespace corvane::vm::expr
