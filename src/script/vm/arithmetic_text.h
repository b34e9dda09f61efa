// The arithmetic text of MATH CALC: a text such as "(1+2)*3" read as an integer expression.
// The text comes from scripts and, through them, from players and files, so the reader accepts
// any bytes: it stops at the first token that does not fit and returns what it has computed.
#pragma once
#include <cstdint>
#include <string_view>

namespace corvane::vm {

// Tokens are runs of decimal digits (a number, wrapping in 64 bits) or any other single byte;
// spaces and tabs between tokens are skipped; a line feed or the end of the text ends the input.
//
//   expression = ["+" | "-"] term { ("+" | "-") term }     the sign applies to the first term
//   term       = factor { ("*" | "/" | "%") factor }       "/" and "%" by 0 keep the left value
//   factor     = number | "(" expression [")"]             anything else is 0, not consumed
//
// All arithmetic wraps in 64 bits. "7 apples" gives 7; "2*-3" gives -3 (the factor after "*"
// is 0, then "-" subtracts 3).
int64_t EvaluateArithmeticText(std::string_view text);

}  // namespace corvane::vm
