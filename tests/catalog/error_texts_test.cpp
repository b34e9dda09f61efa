#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "script/files/command_catalog.h"

namespace corvane::script {
namespace {

TEST(ErrorTextCatalog, IdsAreUniqueAndTextsNonEmpty) {
  std::set<int32_t> ids;
  for (const ErrorTextSpec& e : ErrorTextCatalog()) {
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_GE(e.id, 100000);
    EXPECT_LE(e.id, 999999);
    EXPECT_NE(std::string(e.text), "") << e.id;
  }
}

// Only conversions the safe formatter handles for the kinds callers pass; never %n, %p or a
// width taken from the arguments.
TEST(ErrorTextCatalog, ConversionsAreSafe) {
  const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(I64|l|ll)?[diuxXcsf])");
  for (const ErrorTextSpec& e : ErrorTextCatalog()) {
    const std::string text = e.text;
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
      std::smatch m;
      const std::string rest = text.substr(i);
      ASSERT_TRUE(std::regex_search(rest, m, conversion, std::regex_constants::match_continuous))
          << e.id << ": " << rest;
      i += m.length();
    }
  }
}

TEST(ErrnoTextCatalog, HasTheStandardTexts) {
  const auto& texts = ErrnoTextCatalog();
  EXPECT_STREQ(texts[0], "No error");
  EXPECT_STREQ(texts[2], "No such file or directory");
  EXPECT_STREQ(texts[13], "Permission denied");
  EXPECT_STREQ(texts[28], "No space left on device");
  for (const char* text : texts) EXPECT_STRNE(text, "");
}

TEST(NamedKeyTableCatalog, MapsNamedKeysToSampledIndexes) {
  const auto& table = NamedKeyTableCatalog();
  EXPECT_EQ(table[0], 0);  // any key
  EXPECT_EQ(table[1], 1);  // left button
  EXPECT_EQ(table[3], 4);  // middle button (index 3 is not a key)
  EXPECT_EQ(table[7], 8);  // backspace, the first watched key
  std::set<uint8_t> seen;
  int in_use = 0;
  for (uint8_t index : table) {
    if (index == 3) continue;  // named keys without a key
    ++in_use;
    EXPECT_TRUE(seen.insert(index).second) << int(index);
  }
  EXPECT_EQ(in_use, 7 + 117);
}

}  // namespace
}  // namespace corvane::script
