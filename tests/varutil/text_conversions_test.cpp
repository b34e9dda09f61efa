// Width and case conversions of code page 932 texts. Cases are written in UTF-8 and converted
// at the edges, so they read as the characters they are.
#include "script/vm/text_conversions.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace corvane::vm {
namespace {

using Conversion = std::string (*)(std::string_view);

struct Case {
  const char* what;
  Conversion convert;
  const char* utf8_in;
  const char* utf8_out;
};

std::string Cp932(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp932(utf8, &out)) << utf8;
  return out;
}

TEST(TextConversions, FollowCodePage932) {
  const Case cases[] = {
      {"ASCII to full width", ToFullWidth, "Ab1 ~\\\"'", "Ａｂ１　～＼＂＇"},
      {"half-width katakana, one character at a time", ToFullWidth, "ｱｶﾞｰ｡｢｣", "アカ゛ー。「」"},
      {"two-byte characters stay", ToFullWidth, "漢字ア", "漢字ア"},
      {"full width to ASCII", ToHalfWidth, "Ａｂ１　～＼＂", "Ab1 ~\\\""},
      {"katakana to half width", ToHalfWidth, "アカ゛ー。", "ｱｶﾞｰ｡"},
      {"no single-byte form: voiced katakana, hiragana, kanji", ToHalfWidth, "ガあ漢", "ガあ漢"},
      {"ASCII upper case leaves trail bytes alone", UpperCaseAscii, "abヂaｚ", "ABヂAｚ"},
      {"ASCII lower case leaves trail bytes alone", LowerCaseAscii, "ABアBＺ", "abアbＺ"},
      {"multibyte upper case", UpperCaseMultibyte, "aｚαωжяёⅰ", "AＺΑΩЖЯЁⅠ"},
      {"multibyte lower case", LowerCaseMultibyte, "AＺΑΩЖЯЁⅠ", "aｚαωжяёⅰ"},
      {"half-width katakana are single characters", UpperCaseMultibyte, "ｱaｶb", "ｱAｶB"},
      {"uncased characters stay", UpperCaseMultibyte, "あ漢1!", "あ漢1!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string converted = c.convert(Cp932(c.utf8_in));
    std::string utf8;
    EXPECT_TRUE(platform::Cp932ToUtf8(converted, &utf8));
    EXPECT_EQ(utf8, c.utf8_out);
  }
}

TEST(TextConversions, KeepABrokenLastByte) {
  // A lead byte at the end has no partner: it stays as it is.
  const std::string text = "a\x82";
  EXPECT_EQ(ToFullWidth(text), Cp932("ａ") + "\x82");
  EXPECT_EQ(ToHalfWidth(text), text);
  EXPECT_EQ(UpperCaseMultibyte(text), "A\x82");
}

}  // namespace
}  // namespace corvane::vm
