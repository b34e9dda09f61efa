// The double-byte rule of code page 932 texts. Every routine that walks a game text uses it, so
// that a trail byte that happens to equal "/", "\" or a letter never splits a character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

// True for 0x81..0x9F, 0xA1..0xC6 and 0xC9..0xFC: the first byte of a two-byte character.
constexpr bool IsLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xFC);
}

// Length in bytes of the character at text[pos]: 2 for a lead byte with a byte after it, else 1.
constexpr size_t CharLengthAt(std::string_view text, size_t pos) {
  return (IsLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// Position of the first single-byte character c at or after pos, skipping two-byte characters;
// npos when there is none.
size_t FindSingleByte(std::string_view text, char c, size_t pos = 0);

// Position of the last single-byte character c, or npos.
size_t FindLastSingleByte(std::string_view text, char c);

}  // namespace corvane
