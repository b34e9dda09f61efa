// The parts of the file commands that work without a running script: field and line splitting,
// caching image files into the memory cache, and where file operations may write.
#include "file_commands/file_commands.h"

#include "resource/text_fields.h"
#include "resource_fixture.h"
#include "runtime/diag.h"

namespace corvane::resource::testing {
namespace {

using Fields = std::vector<std::string>;

TEST(TextFieldsTest, FieldsAndCountsFollowCommasQuotesAndLineEnds) {
  struct Case {
    const char* text;  // as read, before the CR LF the commands append
    Fields fields;
    int64_t count;
  };
  const Case cases[] = {
      {"a,b", {"a", "b"}, 2},
      {"a,", {"a", ""}, 2},
      {"a", {}, 1},
      {"", {""}, 0},
      {"a,b\r\n\nc,d", {"a", "b", "", "c", "d"}, 4},
      {"\"x,y\",z", {"\"x,y\"", "z"}, 2},
      {"'x,y',z", {"'x,y'", "z"}, 2},
      {"  a , \t b", {"a ", "b"}, 2},
      {"\" a\",b", {"\"a\"", "b"}, 2},  // a quote does not end the leading blanks
      {"a,b\rc,d\ne", {"a", "b", "c", "d"}, 5},
      // The quoted comma ends nothing, and the line end closes the double quote.
      {"\"open,\nx,y", {"x", "y"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = std::string(c.text) + "\r\n";
    EXPECT_EQ(SplitFields(text), c.fields);
    EXPECT_EQ(CountFields(text), c.count);
  }
}

TEST(TextFieldsTest, TwoByteCharactersAreNeverSplit) {
  // "表" is 0x95 0x5C and "ア," puts a comma code right after a lead byte's pair.
  std::string text = Sjis("表,ア") + ",x\r\n";
  EXPECT_EQ(SplitFields(text), (Fields{Sjis("表"), Sjis("ア"), "x"}));
  EXPECT_EQ(SplitLines(Sjis("行1\r\n行2\n\r") + "\r\n"),
            (Fields{Sjis("行1"), Sjis("行2"), "", ""}));
}

TEST(TextFieldsTest, LongFieldsAndLinesAreCut) {
  std::string long_field(5000, 'x');
  Fields fields = SplitFields(long_field + ",y\r\n");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].size(), kMaxFieldLength);
  Fields lines = SplitLines(long_field + "\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), kMaxLineLength);
}

using FileCommandsTest = ResourceTest;

TEST_F(FileCommandsTest, CachingAFileIntoAFullGroupFreesOnlyThatGroupsOldest) {
  LookupSettings settings;
  settings.image_extension_order[0] = 1;
  SetLookupSettings(settings);
  WriteLoose("cg/other.png", "other");
  ASSERT_TRUE(file_commands::CacheImageFile("CG\\Other", 0));
  for (int i = 0; i < kCacheGroupCapacity + 1; ++i) {
    WriteLoose("cg/f" + std::to_string(i) + ".png", std::to_string(i));
  }
  for (int i = 0; i < kCacheGroupCapacity + 1; ++i) {
    ASSERT_TRUE(file_commands::CacheImageFile("cg\\f" + std::to_string(i), 1));
  }
  EXPECT_EQ(MemoryCacheCount(0), 1);
  EXPECT_EQ(MemoryCacheCount(1), kCacheGroupCapacity);
  int group = -1, slot = -1;
  EXPECT_FALSE(FindInMemoryCache("cg\\f0.png", &group, &slot));
  ASSERT_TRUE(FindInMemoryCache("cg\\f1.png", &group, &slot));
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(MemoryCacheEntry(1, 0)->type, kFilePng);

  // Caching again refreshes instead of reading: f1 becomes the newest and the byte total holds.
  uint64_t bytes = MemoryCacheBytes(1);
  ASSERT_TRUE(file_commands::CacheImageFile("cg\\f1", 1));
  EXPECT_EQ(MemoryCacheBytes(1), bytes);
  ASSERT_TRUE(FindInMemoryCache("cg\\f1.png", &group, &slot));
  EXPECT_EQ(slot, kCacheGroupCapacity - 1);

  // The cache wins over the loose file afterwards, and a missing file is not cached.
  WriteLoose("cg/f1.png", "changed on disk");
  EXPECT_EQ(Read("cg\\f1.png"), "1");
  EXPECT_FALSE(file_commands::CacheImageFile("cg\\missing", 2));
  EXPECT_EQ(MemoryCacheCount(2), 0);
}

TEST_F(FileCommandsTest, FileOperationsStayInsideTheGameFolder) {
  WriteLoose("Save/Data.TXT", "x");
  EXPECT_EQ(HostPathInGameFolder("save\\data.txt"), Path("Save/Data.TXT"));
  EXPECT_EQ(HostPathInGameFolder("save\\new\\file.txt"), Path("Save/new/file.txt"));
  EXPECT_EQ(HostPathInGameFolder(Sjis("セーブ\\ファイル.txt")), Path("セーブ/ファイル.txt"));
  for (const char* name : {"..\\x.txt", "save\\..\\..\\x.txt", "\\tmp\\x", "/tmp/x", "C:\\x",
                           "save\\a:b", "", ".", "save\\.."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HostPathInGameFolder(name), "");
  }
}

}  // namespace
}  // namespace corvane::resource::testing
