// The text of a string literal token ("M"): quote byte q, then the text up to the next q with
// the escapes \\, \n and \t. A backslash before any other byte is dropped and that byte is taken
// normally (so a backslash before q still ends the literal); a two-byte character is copied
// whole. Shared by the token loop and the text compiler, so both read literals alike.
#pragma once
#include <cstdint>

namespace corvane::vm::expr {

// Writes the text, NUL-terminated, into `out` (kStringCapacity bytes) and its length up to the
// first NUL into `text_length`; false when the text would not fit (4096 bytes or more).
bool DecodeTextLiteral(const uint8_t* operand, uint32_t length, char* out, uint32_t* text_length);

}  // namespace corvane::vm::expr
