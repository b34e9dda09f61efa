/*
 * Turns one source line into a token list that always ends in a kEnd token, whose column is one
 * past the line, so a reader can look one token ahead without a bounds check. Whitespace is
 * skipped but recorded in the next token's space_before. Strings, numbers, identifiers and
 * punctuation each have a reader that advances a shared position. The first malformed literal or
 * unknown character stops the whole line with a message.
 */
#include "asm/lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace corvane::assembler {
namespace {

bool IsIdentStart(unsigned char c) {
  // Bytes 0x80 and above count as letters, so UTF-8 names are taken as identifiers without being
  // decoded.
  return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool IsIdentChar(unsigned char c) {
  return IsIdentStart(c) || std::isdigit(c);
}

// Longest operators first so that "+=" is not read as "+" followed by "=".
constexpr std::string_view kPunctuation[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==",
                                             "!=", "<=", ">=", "&&", "||", "+",  "-",  "*",  "/",
                                             "%",  "&",  "|",  "^",  "<",  ">",  "!",  "~",  "(",
                                             ")",  "[",  "]",  ",",  "=",  "`",  "#",  "@"};

// Entered with *pos on the opening quote; on success it leaves *pos just past the closing quote.
// Only the escapes n, t, backslash and quote are accepted.
bool ReadString(std::string_view line, size_t* pos, std::string* out, std::string* error) {
  size_t i = *pos + 1;
  while (i < line.size() && line[i] != '"') {
    char c = line[i];
    if (c == '\\') {
      if (i + 1 >= line.size()) break;
      char e = line[i + 1];
      switch (e) {
        case 'n':
          out->push_back('\n');
          break;
        case 't':
          out->push_back('\t');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case '"':
          out->push_back('"');
          break;
        default:
          *error = std::string("unknown escape \\") + e + " in a string";
          return false;
      }
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  // Reaching the end of the line without a quote is an error, so a string never spans lines.
  if (i >= line.size()) {
    *error = "string without its closing quote";
    return false;
  }
  *pos = i + 1;
  return true;
}

// Reads a 0x hex integer, a decimal integer, or a real when a fraction or a complete exponent
// follows the decimal digits. For example, "1.5" gives real 1.5, "2e3" gives real 2000, and "2e"
// leaves the e unread so the check below rejects it.
bool ReadNumber(std::string_view line, size_t* pos, Token* token, std::string* error) {
  size_t start = *pos, i = start;
  bool hex = line.size() > i + 1 && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X');
  if (hex) {
    i += 2;
    while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) ++i;
  } else {
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    bool real = false;
    if (i < line.size() && line[i] == '.') {
      real = true;
      ++i;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
      size_t j = i + 1;
      if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
      if (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
        real = true;
        i = j;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
      }
    }
    if (real) {
      std::string text(line.substr(start, i - start));
      token->kind = TokenKind::kReal;
      token->real = std::strtod(text.c_str(), nullptr);
      token->text = text;
      *pos = i;
      return true;
    }
  }
  std::string text(line.substr(start, i - start));
  // A letter or digit right after the number makes it malformed. For example, "12ab" reports
  // "malformed number 12a" and "0x1G" reports "malformed number 0x1G".
  if (i < line.size() && IsIdentChar(static_cast<unsigned char>(line[i]))) {
    *error = "malformed number " + text + line[i];
    return false;
  }
  if (hex && text.size() == 2) {
    *error = "hexadecimal number without digits";
    return false;
  }
  // errno is cleared first because strtoull only sets it on overflow. 18446744073709551615 is
  // accepted, while one more gives ERANGE.
  errno = 0;
  token->integer = std::strtoull(hex ? text.c_str() + 2 : text.c_str(), nullptr, hex ? 16 : 10);
  if (errno == ERANGE) {
    *error = "number " + text + " does not fit in 64 bits";
    return false;
  }
  token->kind = TokenKind::kInteger;
  token->text = text;
  *pos = i;
  return true;
}

}  // namespace

bool TokenizeLine(std::string_view line, std::vector<Token>* out, std::string* error) {
  out->clear();
  size_t i = 0;
  bool space = true;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      space = true;
      continue;
    }
    // This check runs before any token reader and strings are consumed whole, so a ';' or "//"
    // inside a string does not end the line.
    if (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) break;
    Token token;
    // Columns are 1-based, so the first character of the line is column 1.
    token.column = i + 1;
    token.space_before = space;
    space = false;
    if (c == '"') {
      token.kind = TokenKind::kString;
      if (!ReadString(line, &i, &token.text, error)) return false;
    } else if (std::isdigit(c)) {
      if (!ReadNumber(line, &i, &token, error)) return false;
    } else if (IsIdentStart(c)) {
      size_t start = i;
      while (i < line.size() && IsIdentChar(static_cast<unsigned char>(line[i]))) ++i;
      token.kind = TokenKind::kIdentifier;
      token.text = std::string(line.substr(start, i - start));
    } else {
      bool found = false;
      // The table lists two-character operators first and the first match wins, so "<=" is one
      // token while "< =" is two.
      for (std::string_view p : kPunctuation) {
        if (line.substr(i, p.size()) == p) {
          token.kind = TokenKind::kPunct;
          token.text = std::string(p);
          i += p.size();
          found = true;
          break;
        }
      }
      if (!found) {
        *error = std::string("unexpected character '") + char(c) + "'";
        return false;
      }
    }
    out->push_back(std::move(token));
  }
  Token end;
  end.column = line.size() + 1;
  out->push_back(end);
  return true;
}

}  // namespace corvane::assembler
