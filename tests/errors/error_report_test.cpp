/*
 * Tests the error reporter with game texts registered through SetErrorTexts and an optional script
 * position provider. Only the first report shows a dialog and is remembered; a fatal report sets
 * the quit flag and a non-fatal one clears it. Because this reporting state is global, SetUp and
 * TearDown reset the texts, provider, flags and recorded errors around each test. DialogText
 * checks that exactly one dialog appeared with the debug title line and returns the text after it.
 */
#include "runtime/error_report.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "runtime/diag.h"
#include "runtime/run_control.h"
#include "script/vm/execution_context.h"
#include "support/quiet_headless.h"

namespace corvane::vm {
namespace {

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetErrorReporting();
    // Id 100010 is registered too, so the selection test can show that the built-in text replaces
    // the game's.
    runtime::SetErrorTexts({{500, "plain %s=%d"}, {100010, "game's own memory text"}});
    runtime::SetScriptPositionProvider(nullptr);
    runtime::SetDeveloperMode(false);
    runtime::QuitFlag() = false;
  }
  void TearDown() override {
    runtime::SetErrorTexts({});
    runtime::SetScriptPositionProvider(nullptr);
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
  }

  // The text of the only dialog shown (the title is the first line).
  std::string DialogText() {
    EXPECT_EQ(headless_.dialogs().size(), 1u);
    const std::string& d = headless_.dialogs().back();
    EXPECT_EQ(d.substr(0, d.find('\n')), "Corvane Debug Info.");
    return d.substr(d.find('\n') + 1);
  }

  static bool Position(runtime::ScriptPosition* out) {
    *out = {"main%s.qvs", 42};  // a "%" in a name must not consume the caller's arguments
    return true;
  }

  corvane::testing::QuietHeadless headless_;
};

TEST_F(ErrorReportTest, ScriptErrorHasPositionPrefixAndFormatsArguments) {
  runtime::SetScriptPositionProvider(&ErrorReportTest::Position);
  runtime::ReportScriptError(500, true, {"x", 7});
  EXPECT_EQ(DialogText(),
            Sjis("[対象ファイル]\nmain%s.qvs\n\n[場所]\n42 行目\n\n[内容]\n\n") + "plain x=7");
  // The second argument true makes the report fatal, which sets the quit flag.
  EXPECT_TRUE(runtime::QuitFlag());
  EXPECT_EQ(runtime::LastErrorPosition().script_name, "main%s.qvs");
  EXPECT_EQ(runtime::LastErrorPosition().line, 42);
}

TEST_F(ErrorReportTest, TextSelection) {
  struct Case {
    runtime::ErrorId id;
    std::string expected;
  } cases[] = {
      {500, "plain %s=%d"},
      {100010, Sjis("メモリ不足です。")},  // built-in text wins over the game's
      {123456, Sjis("[内部エラー]"
                    "\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。")},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::ErrorTextFor(c.id), c.expected) << c.id;
}

TEST_F(ErrorReportTest, SystemErrorHasNoPositionEvenWhenATaskRuns) {
  runtime::SetScriptPositionProvider(&ErrorReportTest::Position);
  runtime::ReportSystemError(104060, true, {"qvbin\\qvc.qbn"});
  EXPECT_EQ(DialogText(), Sjis("[qvbin\\qvc.qbn]ファイルが\n存在しません。"));
  EXPECT_EQ(runtime::LastErrorPosition().script_name, "");
  EXPECT_EQ(runtime::LastErrorPosition().line, 1);
}

TEST_F(ErrorReportTest, OnlyFirstReportShowsDialogAndIsRemembered) {
  runtime::ReportScriptError(500, true, {"a", 1});
  // The second report adds no dialog; DialogText would fail if a second one appeared.
  runtime::ReportScriptError(100010, true);
  EXPECT_EQ(DialogText(), "plain a=1");
  EXPECT_EQ(runtime::FirstError().id, 500);
  EXPECT_TRUE(runtime::AnyErrorReported());
}

TEST_F(ErrorReportTest, NonFatalReportClearsEarlierQuitRequest) {
  runtime::QuitFlag() = true;
  runtime::ReportSystemError(500, false, {"b", 2});
  EXPECT_FALSE(runtime::QuitFlag());
  EXPECT_EQ(headless_.dialogs().size(), 1u);
}

TEST_F(ErrorReportTest, HostileTextFromGameFileIsFormattedSafely) {
  runtime::SetErrorTexts({{600, "%s%s%s%s%n%d%x%p"}});
  runtime::ReportSystemError(600, true, {"only"});
  // "only" fills the first %s and the missing %s arguments become empty. %n writes nothing, the
  // missing %d and %x each print 0, and %p stays literal, which gives "only00%p".
  EXPECT_EQ(DialogText(), "only00%p");
}

}  // namespace
}  // namespace corvane::vm
