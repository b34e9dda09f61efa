// Character width and letter case conversions of code page 932 texts, as VAROP offers them.
//
// The ASCII forms walk the text with the engine's double-byte rule and leave every two-byte
// character alone. The width and multibyte case forms follow the code page itself: they walk
// the text with code page 932's own lead bytes (0x81..0x9F, 0xE0..0xFC), so that half-width
// katakana (0xA1..0xDF) are single characters, and map characters through their Unicode
// equivalents.
#pragma once
#include <string>
#include <string_view>

namespace corvane::vm {

// a-z to A-Z and back; two-byte characters untouched.
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);

// The code page's upper and lower casing: ASCII letters and the cased two-byte letters
// (full-width Latin, Greek, Cyrillic, Roman numerals).
std::string UpperCaseMultibyte(std::string_view text);
std::string LowerCaseMultibyte(std::string_view text);

// Single-byte characters that have a full-width form (ASCII 0x20..0x7E, half-width katakana
// and punctuation) become it; everything else stays.
std::string ToFullWidth(std::string_view text);
// Two-byte characters whose half-width form is a single byte become that byte; everything
// else stays (a voiced full-width katakana, whose half-width form takes two bytes, included).
std::string ToHalfWidth(std::string_view text);

}  // namespace corvane::vm
