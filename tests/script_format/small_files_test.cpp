// The small compiled files: configuration, error texts, version, script list, declarations and
// labels, parsed from buffers.
#include <gtest/gtest.h>

#include "compiled_file_writer.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {
namespace {

using namespace testing;

// Wraps any parser that takes a pointer and a size, and returns its FileCheck unchanged.
template <typename Parse>
FileCheck ParseBytes(const std::vector<uint8_t>& data, Parse parse) {
  // An exact-size copy, so that AddressSanitizer sees a read past the end.
  std::vector<uint8_t> copy(data);
  return parse(copy.data(), copy.size());
}

// Shrinks a copy to size bytes; every call in this file passes a size no larger than the data.
std::vector<uint8_t> Cut(std::vector<uint8_t> data, size_t size) {
  data.resize(size);
  return data;
}

// --- Configuration ---------------------------------------------------------------------------

FileCheck ParseConfig(const std::vector<uint8_t>& data, GameConfig* config) {
  // 1920x1080 is passed as the desktop size, which the parser uses when the file gives zero for
  // both sides.
  return ParseBytes(data, [&](const uint8_t* d, size_t s) {
    return ParseConfiguration(d, s, 1920, 1080, config);
  });
}

// An 800x600 screen yields 1024x1024 textures, while the 1920x1080 desktop in the next test yields
// 2048x2048.
TEST(Configuration, CopiesValuesAndDerivesSizes) {
  ConfigDraft item;
  item.width = 800;
  item.height = 600;
  item.developer_mode = 1;
  item.loose_first_packed = 1;
  item.title = "Title";
  GameConfig c;
  ASSERT_TRUE(ParseConfig(ConfigurationFile(item), &c).ok());
  EXPECT_EQ(c.screen_width, 800);
  EXPECT_EQ(c.screen_height, 600);
  EXPECT_EQ(c.texture_width, 1024);
  EXPECT_EQ(c.texture_height, 1024);
  EXPECT_TRUE(c.show_window_after_first_frame);
  EXPECT_EQ(c.image_extension_order[0], 1);
  EXPECT_EQ(c.image_extension_order[7], 8);
  EXPECT_EQ(c.sound_extension_order[3], 14);
  EXPECT_TRUE(c.developer_mode);
  EXPECT_FALSE(c.game_thread);
  EXPECT_EQ(c.sound_switch, 1);
  EXPECT_EQ(c.window_style, 2);
  EXPECT_FALSE(c.loose_first_development);
  EXPECT_TRUE(c.loose_first_packed);
  EXPECT_EQ(c.title, "Title");
}

// Only zero for both sides means the desktop size, since the {0, 600} case in ChecksInOrder is
// rejected. An empty title is replaced by one space.
TEST(Configuration, ZeroSizeIsTheDesktopAndEmptyTitleASpace) {
  ConfigDraft item;
  item.width = item.height = 0;
  item.title = "";
  GameConfig c;
  ASSERT_TRUE(ParseConfig(ConfigurationFile(item), &c).ok());
  EXPECT_EQ(c.screen_width, 1920);
  EXPECT_EQ(c.screen_height, 1080);
  EXPECT_EQ(c.texture_width, 2048);
  EXPECT_EQ(c.texture_height, 2048);
  EXPECT_EQ(c.title, " ");
}

// The accepted ranges in these cases are width 128 to 8192, height 16 to 8192, game thread 0 or 1
// and a title of up to 128 characters. 901020 covers the size and thread errors and 901000 the
// title.
TEST(Configuration, ChecksInOrder) {
  struct Case {
    int32_t width, height, game_thread;
    size_t title_length;
    int32_t error;
  } cases[] = {
      {128, 16, 0, 0, 0},
      {8192, 8192, 1, 128, 0},
      {127, 16, 0, 0, 901020},
      {128, 15, 0, 0, 901020},
      {8193, 600, 0, 0, 901020},
      {800, 8193, 0, 0, 901020},
      {0, 600, 0, 0, 901020},
      {800, 600, 0, 129, 901000},
      {800, 600, 2, 0, 901020},
      {800, 600, -1, 0, 901020},
      // The size check comes before the title check, the title check before the thread switch.
      {100, 600, 0, 200, 901020},
      {800, 600, 2, 200, 901000},
  };
  // Each case starts from a default draft with only these four fields replaced, so only they can
  // cause the error.
  for (const auto& c : cases) {
    ConfigDraft item;
    item.width = c.width;
    item.height = c.height;
    item.game_thread = c.game_thread;
    item.title = std::string(c.title_length, 'x');
    GameConfig config;
    EXPECT_EQ(ParseConfig(ConfigurationFile(item), &config).error_id, c.error)
        << c.width << "x" << c.height << " thread " << c.game_thread << " title " << c.title_length;
  }
}

TEST(Configuration, RejectsTruncatedFiles) {
  std::vector<uint8_t> good = ConfigurationFile(ConfigDraft{});
  // Every truncation, from empty to one byte short, must be reported as malformed.
  for (size_t size : {size_t(0), size_t(40), size_t(77), good.size() - 1}) {
    GameConfig c;
    FileCheck check = ParseConfig(Cut(good, size), &c);
    EXPECT_EQ(check.error_id, kMalformedFileError) << size;
  }
}

// --- Error texts ------------------------------------------------------------------------------

TEST(ErrorTexts, ReadsEntriesInOrder) {
  ErrorTextList texts;
  // A repeated id and an empty text are kept as read, in file order, with no merging.
  auto data = ErrorTextFile({{105000, "version %d"}, {901030, ""}, {105000, "second"}});
  ASSERT_TRUE(ParseBytes(data, [&](const uint8_t* d, size_t s) {
                return ParseErrorTexts(d, s, &texts);
              }).ok());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], (std::pair<runtime::ErrorId, std::string>{105000, "version %d"}));
  EXPECT_EQ(texts[1].second, "");
  EXPECT_EQ(texts[2].second, "second");
}

TEST(ErrorTexts, RejectsMalformedFiles) {
  std::vector<uint8_t> good = ErrorTextFile({{1, "a"}, {2, "bc"}});
  std::vector<uint8_t> negative = good, huge = good;
  // Offset 8 is overwritten with 0xFFFFFFFF and 0x7FFFFFFF; neither value fits the data that
  // follows, and both must be rejected.
  StoreU32(negative.data() + 8, 0xFFFFFFFF);
  StoreU32(huge.data() + 8, 0x7FFFFFFF);
  // Cuts at 15 bytes and at one and three bytes short of the end.
  std::vector<uint8_t> cases[] = {
      {}, Cut(good, 15), Cut(good, good.size() - 1), Cut(good, good.size() - 3), negative, huge};
  for (const auto& data : cases) {
    ErrorTextList texts;
    FileCheck check =
        ParseBytes(data, [&](const uint8_t* d, size_t s) { return ParseErrorTexts(d, s, &texts); });
    EXPECT_EQ(check.error_id, kMalformedFileError) << data.size();
  }
}

// --- Version ----------------------------------------------------------------------------------

TEST(Version, AcceptsOnly555AndAPlausibleVariableCount) {
  // Only version 555 passes. The highest variable may be -1 or 0 to 65535, while -2 and 65536 are
  // malformed, and a 15-byte file is too short.
  struct Case {
    std::vector<uint8_t> data;
    int32_t error;
  } cases[] = {
      {VersionFile(555, 1999, 42), 0},
      {VersionFile(555, -1), 0},
      {VersionFile(555, 65535), 0},
      {VersionFile(554, 1999), 105000},
      {VersionFile(555, 65536), kMalformedFileError},
      {VersionFile(555, -2), kMalformedFileError},
      {Cut(VersionFile(555, 1999), 15), kMalformedFileError},
  };
  for (const auto& c : cases) {
    VersionInfo info;
    FileCheck check =
        ParseBytes(c.data, [&](const uint8_t* d, size_t s) { return ParseVersion(d, s, &info); });
    EXPECT_EQ(check.error_id, c.error);
    // On a version mismatch the check carries the version found in value.
    if (c.error == 105000) {
      EXPECT_EQ(check.value, 554);
    }
  }
  VersionInfo info;
  auto data = VersionFile(555, 1999, 42);
  ASSERT_TRUE(ParseVersion(data.data(), data.size(), &info).ok());
  EXPECT_EQ(info.highest_variable, 1999);
  // The third VersionFile argument comes back as build_value.
  EXPECT_EQ(info.build_value, 42u);
}

// --- Script list ------------------------------------------------------------------------------

TEST(ScriptListFile, StoresNamesByNumberAndValuesByPosition) {
  // The entries are written out of number order. Names land at the index of their number, but
  // values stay in file order, so values[0] is 11, from the entry numbered 1.
  auto data = ScriptListFile({{1, "b.qvs", 11}, {0, "a.qvs", 10}, {2, "c.qvs", 12}});
  ScriptList list;
  ASSERT_TRUE(ParseScriptList(data.data(), data.size(), &list).ok());
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.names[0], "a.qvs");
  EXPECT_EQ(list.names[1], "b.qvs");
  EXPECT_EQ(list.values[0], 11);
  EXPECT_EQ(list.values[1], 10);
}

// With two entries the count is 2, yet number 2 is still accepted; 3 and -1 give 901030 rather
// than the malformed-file id.
TEST(ScriptListFile, NumberAboveTheCountIs901030) {
  struct Case {
    std::vector<ScriptEntry> entries;
    int32_t error;
  } cases[] = {
      {{{0, "a"}, {2, "c"}}, 0},  // the count itself is still a number the tables hold
      {{{0, "a"}, {3, "d"}}, 901030},
      {{{-1, "a"}}, 901030},
  };
  for (const auto& c : cases) {
    auto data = ScriptListFile(c.entries);
    ScriptList list;
    EXPECT_EQ(ParseScriptList(data.data(), data.size(), &list).error_id, c.error);
  }
}

TEST(ScriptListFile, RejectsMalformedFiles) {
  std::vector<uint8_t> good = ScriptListFile({{0, "main.qvs", 1}});
  std::vector<uint8_t> long_name = good, negative_name = good, negative_count = good;
  // Offset 8 holds the entry count and offset 16 the first name's length; the negative values and
  // a length of 1000 must all be rejected.
  StoreU32(negative_count.data() + 8, 0x80000000);
  StoreU32(long_name.data() + 16, 1000);
  StoreU32(negative_name.data() + 16, 0x80000000);
  // Cut(good, 11) ends inside the header, and ScriptListFile's second argument declares two
  // entries for a file that holds one.
  std::vector<uint8_t> cases[] = {
      Cut(good, 11),
      Cut(good, good.size() - 1),
      ScriptListFile({{0, "a"}}, 2),
      negative_count,
      long_name,
      negative_name,
  };
  for (const auto& data : cases) {
    ScriptList list;
    FileCheck check =
        ParseBytes(data, [&](const uint8_t* d, size_t s) { return ParseScriptList(d, s, &list); });
    EXPECT_EQ(check.error_id, kMalformedFileError) << check.detail;
  }
}

// --- Declarations -----------------------------------------------------------------------------

TEST(DeclarationFile, ReadsEveryTypeAndDimensions) {
  // The draft fields in order are scope, script, variable, type (1 integer, 2 real, 3 text),
  // dimensions, integer value, real value, text expression and class.
  DeclDraft integer{1, 0, 1000, 1, {}, -5};
  DeclDraft real{2, 3, 1001, 2, {2, 3}, 0, 2.5};
  DeclDraft text{3, 0, 1002, 3, {4}, 0, 0, TextLiteral("hi"), 7};
  auto data = DeclarationFile({integer, real, text});
  std::vector<Declaration> decls;
  ASSERT_TRUE(ParseDeclarations(data.data(), data.size(), &decls).ok());
  ASSERT_EQ(decls.size(), 3u);
  EXPECT_EQ(decls[0].integer, -5);
  EXPECT_EQ(decls[0].dim_count, 0);
  EXPECT_EQ(decls[1].scope, 2);
  EXPECT_EQ(decls[1].script, 3);
  EXPECT_EQ(decls[1].real, 2.5);
  EXPECT_EQ(decls[1].dim_count, 2);
  EXPECT_EQ(decls[1].dims[1], 3);
  EXPECT_EQ(decls[2].variable, 1002);
  EXPECT_EQ(decls[2].var_class, 7);
  EXPECT_EQ(decls[2].text_expression, TextLiteral("hi"));
}

TEST(DeclarationFile, RejectsMalformedFiles) {
  DeclDraft array{1, 0, 1000, 1, {2, 3}, 9};
  std::vector<uint8_t> good = DeclarationFile({array});
  std::vector<uint8_t> many_dims = good, bad_type = good,
                       long_text = DeclarationFile(
                           {DeclDraft{1, 0, 1000, 3, {}, 0, 0, TextLiteral("abc")}});
  // Offset 8 holds a 16-bit declaration count, set to 3 for a file with two. Declarations start at
  // 10, with the type in byte 6 and the dimension count in byte 7.
  std::vector<uint8_t> count_past = DeclarationFile({array, array});
  StoreU16(count_past.data() + 8, 3);
  // Nine dimensions exceed what the parser allows, and type 4 is outside 1 to 3.
  many_dims[10 + 7] = 9;
  bad_type[10 + 6] = 4;
  // Dropping the last byte leaves the text expression shorter than its stored length.
  long_text.resize(long_text.size() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"header cut", Cut(good, 9)},
      {"declaration cut", Cut(good, 14)},
      {"dimensions past the file", Cut(good, 10 + 8 + 6)},
      {"initial value past the file", Cut(good, good.size() - 1)},
      {"count past the data", count_past},
      {"nine dimensions", many_dims},
      {"unknown type", bad_type},
      {"text expression past the file", long_text},
  };
  for (const auto& c : cases) {
    std::vector<Declaration> decls;
    FileCheck check = ParseBytes(
        c.data, [&](const uint8_t* d, size_t s) { return ParseDeclarations(d, s, &decls); });
    EXPECT_EQ(check.error_id, kMalformedFileError) << c.what;
    // A failed parse leaves the output empty, even in the count-past case, where two whole
    // declarations could be read first.
    EXPECT_TRUE(decls.empty()) << c.what;
  }
}

// --- Labels -----------------------------------------------------------------------------------

LabelTable ParseLabelTable(const std::vector<uint8_t>& data, int32_t scripts = -1) {
  LabelTable table;
  FileCheck check = ParseLabels(data.data(), data.size(), scripts, &table);
  EXPECT_TRUE(check.ok()) << check.detail;
  return table;
}

TEST(Labels, FindsEveryLabelOfACompilerOrderedTable) {
  std::vector<LabelDraft> items;
  // These are more labels than the 256 start buckets, so some labels must share a bucket; the
  // scripts cycle through 0, 1 and 2.
  for (int i = 0; i < 300; ++i) items.push_back({"L" + std::to_string(i), i * 2, uint16_t(i % 3)});
  LabelTable table = ParseLabelTable(LabelFile(items));
  for (const auto& s : items) {
    int32_t index = FindLabelIn(table, s.name);
    ASSERT_GE(index, 0) << s.name;
    EXPECT_EQ(table.labels[size_t(index)].name, s.name);
    EXPECT_EQ(table.labels[size_t(index)].instruction, s.instruction);
  }
  // L300 and the empty name were never added, so both give -1.
  EXPECT_EQ(FindLabelIn(table, "L300"), -1);
  EXPECT_EQ(FindLabelIn(table, ""), -1);
}

TEST(Labels, KnownHashAndRecordFields) {
  auto data = LabelFile({{"SYSTEM_START", 12, 2, 1, 3}});
  LabelTable table = ParseLabelTable(data);
  ASSERT_EQ(table.labels.size(), 1u);
  const LabelRecord& l = table.labels[0];
  // The stored hash is MurmurHash2 of the name with its length, 12, as the second argument.
  EXPECT_EQ(l.hash, MurmurHash2("SYSTEM_START", 12));
  EXPECT_EQ(l.instruction, 12);
  EXPECT_EQ(l.script, 2);
  EXPECT_EQ(l.block_depth, 1);
  EXPECT_EQ(l.loop_depth, 3);
  EXPECT_EQ(FindLabelIn(table, "SYSTEM_START"), 0);
}

TEST(Labels, BucketSearchScansForwardFromItsStart) {
  // Three labels in file order; the bucket of each label's top byte is set by hand.
  std::vector<LabelDraft> labels = {{"alpha"}, {"beta"}, {"gamma"}};
  // The bucket is the top byte of the label hash; RawLabelFile writes the 256 start indexes it is
  // given.
  auto bucket = [](const std::string& name) { return LabelHash(name) >> 24; };
  ASSERT_NE(bucket("gamma"), 0u);

  // The bucket points before the label: the scan continues forward to it.
  std::array<int32_t, 256> before = {};
  // Every bucket starts at 0, so the scan for gamma passes alpha and beta and stops at index 2.
  before[bucket("gamma")] = 0;
  EXPECT_EQ(FindLabelIn(ParseLabelTable(RawLabelFile(labels, before)), "gamma"), 2);

  // The bucket points after the label: the forward scan cannot find it.
  std::array<int32_t, 256> after = {};
  after[bucket("alpha")] = 1;
  if (bucket("alpha") != 0) {
    // Starting at index 1 skips alpha at index 0, so it is not found.
    EXPECT_EQ(FindLabelIn(ParseLabelTable(RawLabelFile(labels, after)), "alpha"), -1);
  }

  // A start outside the table scans from the beginning instead of reading past it.
  std::array<int32_t, 256> outside = {};
  // 1000 lies past the three labels and -5 before them; both are treated as a start of 0.
  outside[bucket("beta")] = 1000;
  outside[bucket("gamma")] = -5;
  LabelTable table = ParseLabelTable(RawLabelFile(labels, outside));
  EXPECT_EQ(FindLabelIn(table, "beta"), 1);
  EXPECT_EQ(FindLabelIn(table, "gamma"), 2);
}

TEST(Labels, EqualHashesNeedEqualNames) {
  // Two records with the same stored hash: the name decides.
  auto data = RawLabelFile({{"one", 1}, {"two", 2}}, {});
  // The first record starts after the 1036-byte header; skipping one length byte and the three
  // letters of its name reaches its hash at 1040.
  StoreU32(data.data() + 1036 + 1 + 3, LabelHash("two"));  // "one" now carries the hash of "two"
  LabelTable table = ParseLabelTable(data);
  // A hash match alone is not enough: the name comparison rules out record 0, and the scan goes on
  // to record 1.
  EXPECT_EQ(FindLabelIn(table, "two"), 1);
  EXPECT_EQ(FindLabelIn(table, "one"), -1);  // its stored hash no longer matches
}

TEST(Labels, RejectsMalformedFiles) {
  std::vector<uint8_t> good = LabelFile({{"start", 0, 1}, {"next", 4, 0}});
  std::vector<uint8_t> count_past = good;
  // Offset 8 holds the label count: 3 for a file of two, and 0xFFFFFFFE, which reads as negative.
  StoreU32(count_past.data() + 8, 3);
  std::vector<uint8_t> negative = good;
  StoreU32(negative.data() + 8, 0xFFFFFFFE);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t scripts;
  } cases[] = {
      {"header cut", Cut(good, 1035), -1},     {"entry cut", Cut(good, good.size() - 1), -1},
      {"count past the data", count_past, -1}, {"negative count", negative, -1},
      {"script not in the list", good, 1},
  };
  // A header cut to 1035 bytes is one byte short of the 1036 bytes before the first record.
  for (const auto& c : cases) {
    LabelTable table;
    FileCheck check = ParseBytes(
        c.data, [&](const uint8_t* d, size_t s) { return ParseLabels(d, s, c.scripts, &table); });
    EXPECT_EQ(check.error_id, kMalformedFileError) << c.what;
  }
}

}  // namespace
}  // namespace corvane::script
