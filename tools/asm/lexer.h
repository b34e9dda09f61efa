// Splits one source line of the assembler language into tokens. Comments (";" or "//" outside a
// string) end the line. String literals keep their UTF-8 text with the escapes already resolved.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::assembler {

enum class TokenKind { kIdentifier, kInteger, kReal, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;      // identifier, punctuation, or the literal's resolved UTF-8 text
  uint64_t integer = 0;  // magnitude of an integer literal (a minus sign is a separate token)
  double real = 0;
  size_t column = 0;  // 1-based, for messages
  bool space_before = false;
};

// False with a message when the line holds a malformed literal or an unknown character.
bool TokenizeLine(std::string_view line, std::vector<Token>* out, std::string* error);

}  // namespace corvane::assembler
