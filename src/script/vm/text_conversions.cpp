// The code page tables are built once, on first use, from code page 932's Unicode mapping
// (platform/encoding.h): a character converts when its Unicode counterpart has a width or case
// partner that the code page can hold.
#include "script/vm/text_conversions.h"

#include <cstdint>
#include <unordered_map>

#include "base/dbcs.h"
#include "platform/encoding.h"

namespace corvane::vm {
namespace {

constexpr bool IsCodePageLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length of the character at text[pos] by code page 932's own lead bytes.
size_t CodePageCharLength(std::string_view text, size_t pos) {
  return IsCodePageLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

uint16_t TwoByteCode(std::string_view text, size_t pos) {
  return static_cast<uint16_t>(static_cast<uint8_t>(text[pos]) << 8 |
                               static_cast<uint8_t>(text[pos + 1]));
}

void AppendTwoByteCode(std::string* out, uint16_t code) {
  out->push_back(static_cast<char>(code >> 8));
  out->push_back(static_cast<char>(code & 0xFF));
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// The code point of a UTF-8 text holding exactly one character of the Basic Multilingual
// Plane, or 0.
char32_t DecodeSingleUtf8(const std::string& s) {
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0) {
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }
  return 0;
}

// The two-byte code page 932 form of a code point, or 0 when it has none.
uint16_t TwoByteFormOf(char32_t c) {
  std::string cp932;
  if (!platform::Utf8ToCp932(EncodeUtf8(c), &cp932) || cp932.size() != 2) return 0;
  return TwoByteCode(cp932, 0);
}

char32_t CodePointOf(uint16_t code) {
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string utf8;
  if (!platform::Cp932ToUtf8(std::string_view(bytes, 2), &utf8)) return 0;
  return DecodeSingleUtf8(utf8);
}

// --- Width -------------------------------------------------------------------------------------

// The full-width forms of the half-width katakana and punctuation 0xA1..0xDF, in byte order.
constexpr const char* kFullWidthKatakana =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    "マミムメモヤユヨラリルレロワン゛゜";

struct WidthTables {
  uint16_t full[256] = {};                     // single byte -> two-byte code, 0: none
  std::unordered_map<uint16_t, uint8_t> half;  // two-byte code -> single byte
  void Add(uint8_t single, uint16_t code) {
    if (code == 0) return;
    full[single] = code;
    half.emplace(code, single);
  }
};

const WidthTables& Widths() {
  static const WidthTables tables = [] {
    WidthTables t;
    t.Add(' ', TwoByteFormOf(U'\u3000'));
    // "!".."~" have their full-width forms at U+FF01..U+FF5E, in the same order.
    for (int b = 0x21; b <= 0x7E; ++b)
      t.Add(uint8_t(b), TwoByteFormOf(char32_t(0xFF01 + b - 0x21)));
    std::string katakana;
    platform::Utf8ToCp932(kFullWidthKatakana, &katakana);
    for (size_t k = 0; k + 1 < katakana.size() && 0xA1 + k / 2 <= 0xDF; k += 2) {
      t.Add(uint8_t(0xA1 + k / 2), TwoByteCode(katakana, k));
    }
    return t;
  }();
  return tables;
}

// --- Case --------------------------------------------------------------------------------------

// Lower-case ranges of the letters code page 932 holds, with the distance to their capitals.
struct CaseRange {
  char32_t first_lower, last_lower;
  char32_t distance;
};
constexpr CaseRange kCaseRanges[] = {
    {0xFF41, 0xFF5A, 0x20},  // full-width Latin
    {0x03B1, 0x03C1, 0x20},  // Greek (final sigma has no capital of its own here)
    {0x03C3, 0x03C9, 0x20}, {0x0430, 0x044F, 0x20},  // Cyrillic
    {0x0450, 0x045F, 0x50},                          // Cyrillic with marks (ё)
    {0x2170, 0x217F, 0x10},                          // Roman numerals
};

char32_t UpperOf(char32_t c) {
  for (const CaseRange& r : kCaseRanges) {
    if (c >= r.first_lower && c <= r.last_lower) return c - r.distance;
  }
  return c;
}

char32_t LowerOf(char32_t c) {
  for (const CaseRange& r : kCaseRanges) {
    if (c >= r.first_lower - r.distance && c <= r.last_lower - r.distance) return c + r.distance;
  }
  return c;
}

struct CaseTables {
  std::unordered_map<uint16_t, uint16_t> upper, lower;
};

// The rows of code page 932 that hold cased letters: full-width Latin (0x82), Greek (0x83),
// Cyrillic (0x84) and the Roman numerals of the NEC row (0x87), the NEC-selected IBM
// extensions (0xEE) and the IBM extensions (0xFA).
constexpr uint8_t kCasedRows[] = {0x82, 0x83, 0x84, 0x87, 0xEE, 0xFA};

const CaseTables& Cases() {
  static const CaseTables tables = [] {
    CaseTables t;
    for (uint8_t lead : kCasedRows) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
        const char32_t c = CodePointOf(code);
        if (c == 0) continue;
        if (UpperOf(c) != c) {
          if (uint16_t upper = TwoByteFormOf(UpperOf(c)); upper != 0) t.upper.emplace(code, upper);
        }
        if (LowerOf(c) != c) {
          if (uint16_t lower = TwoByteFormOf(LowerOf(c)); lower != 0) t.lower.emplace(code, lower);
        }
      }
    }
    return t;
  }();
  return tables;
}

// --- Walks -------------------------------------------------------------------------------------

std::string MapAsciiLetters(std::string_view text, char from, char to) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); i += CharLengthAt(out, i)) {
    if (out[i] >= from && out[i] < from + 26) out[i] = static_cast<char>(out[i] - from + to);
  }
  return out;
}

std::string MapMultibyteCase(std::string_view text, char from, char to,
                             const std::unordered_map<uint16_t, uint16_t>& two_byte) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (CodePageCharLength(text, i) == 2) {
      const uint16_t code = TwoByteCode(text, i);
      const auto found = two_byte.find(code);
      AppendTwoByteCode(&out, found != two_byte.end() ? found->second : code);
      i += 2;
      continue;
    }
    const char c = text[i++];
    out.push_back(c >= from && c < from + 26 ? static_cast<char>(c - from + to) : c);
  }
  return out;
}

}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  return MapAsciiLetters(text, 'a', 'A');
}
std::string LowerCaseAscii(std::string_view text) {
  return MapAsciiLetters(text, 'A', 'a');
}

std::string UpperCaseMultibyte(std::string_view text) {
  return MapMultibyteCase(text, 'a', 'A', Cases().upper);
}
std::string LowerCaseMultibyte(std::string_view text) {
  return MapMultibyteCase(text, 'A', 'a', Cases().lower);
}

std::string ToFullWidth(std::string_view text) {
  const WidthTables& widths = Widths();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    const size_t length = CodePageCharLength(text, i);
    const uint16_t full = length == 1 ? widths.full[static_cast<uint8_t>(text[i])] : 0;
    if (full != 0) {
      AppendTwoByteCode(&out, full);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string ToHalfWidth(std::string_view text) {
  const WidthTables& widths = Widths();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = CodePageCharLength(text, i);
    if (length == 2) {
      const auto found = widths.half.find(TwoByteCode(text, i));
      if (found != widths.half.end()) {
        out.push_back(static_cast<char>(found->second));
        i += 2;
        continue;
      }
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace corvane::vm
