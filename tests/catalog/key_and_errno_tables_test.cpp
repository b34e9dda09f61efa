/*
 * Spot-checks the errno text table and the named-key tables: index 3 in NamedKeyTableCatalog marks
 * a named key that addresses no key, every other index appears once, and NamedKeyNames gives such
 * keys an empty name and every other key a distinct one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/format/command_catalog.h"

namespace corvane::script {
namespace {

TEST(ErrnoTextCatalog, HasTheStandardTexts) {
  const auto& texts = ErrnoTextCatalog();
  EXPECT_STREQ(texts[0], "No error");
  EXPECT_STREQ(texts[2], "No such file or directory");
  EXPECT_STREQ(texts[13], "Permission denied");
  EXPECT_STREQ(texts[28], "No space left on device");
  EXPECT_STREQ(texts[36], "Resource deadlock avoided");
  for (const char* text : texts) {
    EXPECT_STRNE(text, "");
    EXPECT_EQ(std::string(text).find('%'), std::string::npos);
  }
}

TEST(NamedKeyTableCatalog, MapsNamedKeysToSampledIndexes) {
  const auto& table = NamedKeyTableCatalog();
  EXPECT_EQ(table[0], 0);      // any key
  EXPECT_EQ(table[1], 1);      // left button
  EXPECT_EQ(table[3], 4);      // middle button (index 3 is not a key)
  EXPECT_EQ(table[7], 8);      // backspace, the first watched key
  EXPECT_EQ(table[123], 226);  // the last watched key
  std::set<uint8_t> seen;
  int in_use = 0;
  // set::insert fails on an index already seen, so two named keys sharing one index are reported.
  for (uint8_t index : table) {
    if (index == 3) continue;  // named keys without a key
    ++in_use;
    EXPECT_TRUE(seen.insert(index).second) << int(index);
  }
  // The count of named keys that address a key is fixed at 124.
  EXPECT_EQ(in_use, 7 + 117);
}

TEST(NamedKeyTableCatalog, NamesEveryKeyOnce) {
  const auto& table = NamedKeyTableCatalog();
  const auto& names = NamedKeyNames();
  std::set<std::string> seen;
  for (size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(k);
    if (table[k] == 3) {
      EXPECT_STREQ(names[k], "");
    } else {
      EXPECT_STRNE(names[k], "");
      EXPECT_TRUE(seen.insert(names[k]).second) << names[k];
    }
  }
  EXPECT_STREQ(names[0], "ANY");
  EXPECT_STREQ(names[1], "LBUTTON");
  // Scans the names for an exact, case-sensitive match and returns its key-table index, or -1 when
  // no name matches.
  const auto index_of = [&](const char* name) {
    for (size_t k = 0; k < names.size(); ++k) {
      if (std::string(names[k]) == name) return int(table[k]);
    }
    return -1;
  };
  EXPECT_EQ(index_of("A"), 0x41);
  EXPECT_EQ(index_of("RETURN"), 13);
  EXPECT_EQ(index_of("F24"), 135);
  EXPECT_EQ(index_of("NUMPAD9"), 105);
}

}  // namespace
}  // namespace corvane::script
