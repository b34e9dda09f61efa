/*
 * Tests how settings text is turned into BuildWords and how those words are loaded from
 * corvane.ini in the game folder. The pure parser is checked first: blank text, comments, spacing,
 * quotes, unknown keys and code page 932 conversion, plus errors that name the failing line. The
 * BuildWordsLoad fixture then works on the shared words. Defaults apply when there is no file,
 * file values replace them, and command-line overrides stay on top across reloads. A malformed
 * file reports an error and leaves the defaults in place.
 */
#include "script/format/build_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless_platform.h"
#include "resource/game_files.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "support/quiet_headless.h"

namespace corvane::script {
namespace {

TEST(GameSettings, ParsesKeyValueLines) {
  // Blank text gives "dunmarsh" and "VORALE", so keys missing from the text keep their defaults.
  // The third case mixes CRLF endings, '#' and ';' comment lines and spaces around keys and
  // values. The fourth shows that quotes keep inner spaces. The fifth shows that unknown keys are
  // accepted and only the first '=' splits a line.
  struct Case {
    const char* text;
    const char* title;
    const char* brand;
  } cases[] = {
      {"", "dunmarsh", "VORALE"},
      {"title_word = moorland\n", "moorland", "VORALE"},
      {"\xEF\xBB\xBF# comment\r\n; other\r\n  brand_word=ACME  \r\ntitle_word =x\r\n", "x", "ACME"},
      {"title_word = \" spaced \"\n", " spaced ", "VORALE"},
      {"future_setting = 3\ntitle_word = a=b", "a=b", "VORALE"},
  };
  for (const auto& c : cases) {
    BuildWords words;
    std::string error;
    ASSERT_TRUE(ParseGameSettings(c.text, &words, &error)) << c.text << ": " << error;
    EXPECT_EQ(words.title_word, c.title) << c.text;
    EXPECT_EQ(words.brand_word, c.brand) << c.text;
  }
}

TEST(GameSettings, ConvertsUtf8ValuesToCodePage932) {
  BuildWords words;
  std::string error;
  ASSERT_TRUE(ParseGameSettings("title_word = \xE3\x81\x82", &words, &error)) << error;
  EXPECT_EQ(words.title_word, "\x82\xA0");  // HIRAGANA LETTER A
}

TEST(GameSettings, RejectsMalformedLinesNamingThem) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"title_word moorland", "line 1: expected"},
      {"# ok\n\nbrand_word =\n", "line 3: brand_word must not be empty"},
      {"title_word = \xFF\xFE", "line 1: the value of title_word"},
  };
  for (const auto& c : cases) {
    BuildWords words;
    std::string error;
    EXPECT_FALSE(ParseGameSettings(c.text, &words, &error)) << c.text;
    // Only a prefix of each message is matched, so the text after it can change without breaking
    // the test.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Each test gets a freshly emptied folder under the build directory as its game folder, so
// LoadBuildWords sees no file until WriteSettings writes one. The words and error reports are
// shared state, so both are reset before and after each test.
class BuildWordsLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(CORVANE_BINARY_DIR) / "script_files_build_words";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    resource::SetGameFolder(folder_.string());
    ResetBuildWords();
    runtime::ResetErrorReporting();
  }
  void TearDown() override {
    ResetBuildWords();
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
    std::filesystem::remove_all(folder_);
  }
  void WriteSettings(const std::string& text) {
    // Binary mode writes CRLF and other bytes exactly as given.
    std::ofstream(folder_ / "corvane.ini", std::ios::binary) << text;
  }
  std::filesystem::path folder_;
  corvane::testing::QuietHeadless headless_;
};

TEST_F(BuildWordsLoad, DefaultsThenFileThenCommandLine) {
  EXPECT_EQ(LoadBuildWords(), 0);  // no file: the defaults
  EXPECT_EQ(GetBuildWords().title_word, "dunmarsh");
  EXPECT_EQ(GetBuildWords().brand_word, "VORALE");

  WriteSettings("title_word = moorland\nbrand_word = ACME\n");
  EXPECT_EQ(LoadBuildWords(), 0);
  EXPECT_EQ(GetBuildWords().title_word, "moorland");
  EXPECT_EQ(GetBuildWords().brand_word, "ACME");

  // Only the title is overridden; std::nullopt leaves the brand that came from the file.
  SetBuildWordOverrides("fen", std::nullopt);
  EXPECT_EQ(GetBuildWords().title_word, "fen");
  EXPECT_EQ(GetBuildWords().brand_word, "ACME");
  EXPECT_EQ(LoadBuildWords(), 0);  // reading the file again keeps the command line on top
  EXPECT_EQ(GetBuildWords().title_word, "fen");
  EXPECT_FALSE(runtime::AnyErrorReported());
}

TEST_F(BuildWordsLoad, MalformedFileIsReportedByName) {
  WriteSettings("title_word = ok\nnonsense\n");
  EXPECT_EQ(LoadBuildWords(), -1);
  // The same id is expected in the command-definition tests when a file is malformed.
  EXPECT_EQ(runtime::FirstError().id, 104070);
  EXPECT_NE(runtime::FirstError().text.find("corvane.ini"), std::string::npos);
  EXPECT_NE(runtime::FirstError().text.find("line 2"), std::string::npos);
  EXPECT_EQ(GetBuildWords().title_word, "dunmarsh");
}

}  // namespace
}  // namespace corvane::script
