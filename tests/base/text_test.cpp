#include <gtest/gtest.h>

#include "base/dbcs.h"
#include "base/safe_format.h"
#include "platform/encoding.h"

namespace corvane {
namespace {

TEST(DoubleByteRule, LeadByteRanges) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<uint8_t>(b)), expected) << b;
  }
}

TEST(DoubleByteRule, TrailByteNeverSplitsOnSlash) {
  // 0x95 0x5C is a two-byte character whose trail byte is "\"; 0x83 0x2F has a trail "/".
  std::string text = "a\x83/b/c";
  EXPECT_EQ(FindSingleByte(text, '/'), 4u);
  EXPECT_EQ(FindLastSingleByte(text, '/'), 4u);
  EXPECT_EQ(FindSingleByte("\x95\\", '\\'), std::string_view::npos);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(CharLengthAt("a\x83", 1), 1u);
}

TEST(Cp932, DiffersFromPlainShiftJisWhereWindowsDoes) {
  struct Case {
    const char* cp932;
    const char* utf8;
    const char* back = nullptr;  // where converting back picks another code for the character
  } cases[] = {
      {"\x81\x60", "\xEF\xBD\x9E"},        // full-width tilde, not the wave dash U+301C
      {"\x81\x7C", "\xEF\xBC\x8D"},        // full-width hyphen-minus, not U+2212
      {"\x87\x40", "\xE2\x91\xA0"},        // NEC row 13: circled digit one
      {"\xED\x40", "\xE7\xBA\x8A", "\xFA\x5C"},  // NEC-selected IBM extension
      {"\xFA\x40", "\xE2\x85\xB0"},        // IBM extension: small roman numeral one
      {"\x82\xA0", "\xE3\x81\x82"},        // hiragana a
      {"\xB1", "\xEF\xBD\xB1"},            // half-width katakana a
      {"A\\", "A\\"},                      // ASCII stays ASCII (no yen sign)
  };
  for (const auto& c : cases) {
    std::string utf8, back;
    ASSERT_TRUE(platform::Cp932ToUtf8(c.cp932, &utf8)) << c.cp932;
    EXPECT_EQ(utf8, c.utf8);
    ASSERT_TRUE(platform::Utf8ToCp932(utf8, &back));
    EXPECT_EQ(back, c.back ? c.back : c.cp932);
  }
}

// Every valid two-byte code converts, and converting back gives a code that means the same
// character (the byte pair itself comes back except where the table has duplicates: the NEC
// selection of IBM extensions and the NEC row 13 symbols that repeat JIS ones).
TEST(Cp932, EveryTwoByteCodeRoundTrips) {
  int valid = 0, identical = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8, back, utf8_again;
      if (!platform::Cp932ToUtf8(code, &utf8)) continue;
      ++valid;
      ASSERT_TRUE(platform::Utf8ToCp932(utf8, &back)) << std::hex << lead << trail;
      ASSERT_TRUE(platform::Cp932ToUtf8(back, &utf8_again));
      EXPECT_EQ(utf8_again, utf8) << std::hex << lead << " " << trail;
      if (back == code) ++identical;
    }
  }
  EXPECT_GT(valid, 7900);                 // JIS X 0208 plus the extensions
  EXPECT_GT(identical, valid - 400);      // only the duplicate codes map elsewhere
}

TEST(Cp932, InvalidBytesFailOrBecomeQuestionMarks) {
  std::string out;
  EXPECT_FALSE(platform::Cp932ToUtf8("\x85\x40", &out));  // unassigned row
  EXPECT_EQ(platform::Cp932ToUtf8Lossy("a\x85\x40z"), "a?z");
}

TEST(SafeFormat, FormatsLikePrintfForGivenArguments) {
  EXPECT_EQ(SafeFormat("[%s] %d %5.2f %x %%", {"f", 42, 3.14159, 255}), "[f] 42  3.14 ff %");
  EXPECT_EQ(SafeFormat("%-4s|%3d|%I64d", {"ab", 7, 1LL << 40}), "ab  |  7|1099511627776");
  EXPECT_EQ(SafeFormat("%.2s", {"abcdef"}), "ab");
}

TEST(SafeFormat, HostileFormatsReadNothingExtra) {
  EXPECT_EQ(SafeFormat("%s %s %d", {"one"}), "one  0");  // missing arguments
  EXPECT_EQ(SafeFormat("%n%s", {5, "x"}), "x");          // %n writes nothing
  EXPECT_EQ(SafeFormat("%d", {"text"}), "0");            // kind mismatch
  EXPECT_EQ(SafeFormat("%s", {12}), "12");
  EXPECT_EQ(SafeFormat("100%", {}), "100%");
  EXPECT_LE(SafeFormat("%999999d", {1}).size(), 1000u);
}

TEST(SafeFormat, TruncatesAtCharacterBoundary) {
  std::string text = SafeFormat("ab\x82\xA0", {}, 4);  // room for 3 bytes
  EXPECT_EQ(text, "ab");
}

}  // namespace
}  // namespace corvane
