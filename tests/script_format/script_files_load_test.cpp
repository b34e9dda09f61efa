// The whole file set: start-up order, the lookup outcomes, the format checks with their ids, and
// on-demand loading of scripts with their local declarations.
#include <gtest/gtest.h>

#include "compiled_file_writer.h"
#include "platform/headless/headless_platform.h"
#include "resource/game_files.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/build_words.h"
#include "script/format/command_defs.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"
#include "support/loose_game_files.h"
#include "support/quiet_headless.h"

namespace corvane::script {
namespace {

using namespace testing;

std::vector<CommandDef> Definitions() {
  std::vector<CommandDef> defs(kMaxCommandCount, CommandDef{"C", {{"A", 0, 0}}});
  defs[0] = {"NOP", {}};
  defs[42] = {"GOTO", {{"LABEL", 1, 0}}};
  defs[43] = {"GOSUB", {{"LABEL", 1, 0}}};
  return defs;
}

// A game of two scripts: script 0 holds SYSTEM_START and jumps to "sub" in script 1.
struct GameFiles {
  std::string title_word = "dunmarsh";
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

  GameFiles() {
    ScrambleKey key = ScrambleKeyFor(title_word);
    RecordDraft label{0, 3, 0, TextLiteral("sub")};
    files = {
        {"qvbin\\qvcfg.qbn", ConfigurationFile(ConfigDraft{})},
        {"qvbin\\qve.qbn", ErrorTextFile({{105000, "version mismatch"}})},
        {"qvbin\\qvc.qbn", CommandDefinitionFile(Definitions())},
        {"qvbin\\qvt.qbn", VersionFile(555, 1010, 99)},
        {"qvbin\\qvt_list.qbn", ScriptListFile({{0, "main.qvs", 5}, {1, "sub.qvs", 6}})},
        {"qvbin\\qvv.qbn",
         DeclarationFile({DeclDraft{1, 0, 1000, 1, {}, 5},
                          DeclDraft{2, 1, 1001, 3, {}, 0, 0, TextLiteral("local")},
                          DeclDraft{3, 0, 1002, 2, {2}, 0, 1.5}})},
        {"qvbin\\qvl.qbn", LabelFile({{"SYSTEM_START", 0, 0}, {"sub", 1, 1, 0, 0}})},
        {"qvbin\\qvt00000.qbn", ScriptFile({{0, {}}, {42, {label}}}, key)},
        {"qvbin\\qvt00001.qbn", ScriptFile({{0, {}}, {0, {}}}, key)},
    };
  }
  std::vector<uint8_t>& operator[](std::string_view name) {
    for (auto& [n, data] : files) {
      if (n == name) return data;
    }
    ADD_FAILURE() << "no file " << name;
    return files[0].second;
  }
  void Remove(std::string_view name) {
    std::erase_if(files, [&](const auto& f) { return f.first == name; });
  }
  void Install(corvane::testing::LooseGameFiles& folder) const {
    folder.Clear();
    for (const auto& [name, data] : files) folder.Add(name, data);
  }
};

class ScriptFilesLoad : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  void Clear() {
    ResetScriptFiles();
    ResetBuildWords();
    vm::ResetVariableTable();
    runtime::SetErrorTexts({});
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
  }
  // Loads the configuration and the script files; the first error id, 0 when none.
  int32_t Load(const GameFiles& game) {
    game.Install(folder_);
    if (LoadConfiguration() != 0) return runtime::FirstError().id;
    int result = LoadScriptFiles();
    EXPECT_EQ(result != 0, runtime::AnyErrorReported());
    return runtime::AnyErrorReported() ? runtime::FirstError().id : 0;
  }
  corvane::testing::QuietHeadless headless_;
  corvane::testing::LooseGameFiles folder_;
};

TEST_F(ScriptFilesLoad, LoadsTheSetAndTheStartScriptOnly) {
  GameFiles game;
  ASSERT_EQ(Load(game), 0) << runtime::FirstError().text;
  EXPECT_EQ(Config().screen_width, 640);
  EXPECT_EQ(Config().title, "Demo");
  EXPECT_EQ(CommandName(42), "GOTO");
  EXPECT_EQ(ScriptCount(), 2);
  EXPECT_EQ(ScriptName(1), "sub.qvs");
  EXPECT_EQ(ScriptValue(1), 6);
  EXPECT_EQ(FindScriptByName("SUB.QVS"), 1);
  EXPECT_EQ(FindScriptByName("none.qvs"), -1);
  EXPECT_EQ(BuildValue(), 99u);
  EXPECT_EQ(LabelCount(), 2);
  EXPECT_EQ(runtime::ErrorTextFor(105000), "version mismatch");

  // The start script is loaded with its constant GOTO resolved; script 1 is not read yet.
  ScriptProgram* main = Program(0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->arg_records[1][0].expr_length, kResolvedLabelBias + uint32_t(FindLabel("sub")));
  EXPECT_EQ(Program(1), nullptr);

  // Global declarations (scopes 1 and 3) are applied; the script-local one is not.
  EXPECT_EQ(vm::VariableCount(), 1011);
  EXPECT_EQ(vm::GetIntegerElement(1000, 0), 5);
  EXPECT_EQ(vm::GetRealElement(1002, 1), 1.5);
  EXPECT_FALSE(vm::VariableExists(1001));

  ASSERT_TRUE(LoadScript(1));
  ASSERT_NE(Program(1), nullptr);
  const std::string* local = vm::GetStringElement(1001, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(*local, "local");
  EXPECT_TRUE(LoadScript(1));  // loading again does nothing
  EXPECT_FALSE(runtime::AnyErrorReported());
}

// Removing a file and every file after it reports that file: so each file is read before the
// ones that follow it in the start-up order.
TEST_F(ScriptFilesLoad, ReadsTheFilesInStartUpOrder) {
  const std::vector<std::string> order = {
      "qvbin\\qvcfg.qbn",    "qvbin\\qve.qbn", "qvbin\\qvc.qbn", "qvbin\\qvt.qbn",
      "qvbin\\qvt_list.qbn", "qvbin\\qvv.qbn", "qvbin\\qvl.qbn", "qvbin\\qvt00000.qbn",
  };
  for (size_t k = 0; k < order.size(); ++k) {
    Clear();
    GameFiles game;
    for (size_t later = k; later < order.size(); ++later) game.Remove(order[later]);
    EXPECT_EQ(Load(game), 104060) << order[k];
    EXPECT_NE(runtime::FirstError().text.find(order[k]), std::string::npos)
        << order[k] << ": " << runtime::FirstError().text;
  }
}

TEST_F(ScriptFilesLoad, AScriptNeverNeededMayBeMissing) {
  GameFiles game;
  game.Remove("qvbin\\qvt00001.qbn");
  ASSERT_EQ(Load(game), 0);
  // Needed later: the lookup outcome is reported and the load fails.
  EXPECT_FALSE(LoadScript(1));
  EXPECT_EQ(runtime::FirstError().id, 104060);
  EXPECT_NE(runtime::FirstError().text.find("qvbin\\qvt00001.qbn"), std::string::npos);
  EXPECT_TRUE(runtime::QuitFlag());
  EXPECT_EQ(Program(1), nullptr);
  // A number outside the script list is reported the same way.
  runtime::ResetErrorReporting();
  EXPECT_FALSE(LoadScript(7));
  EXPECT_EQ(runtime::FirstError().id, 104060);
  EXPECT_FALSE(LoadScript(-1));
}

TEST_F(ScriptFilesLoad, FormatChecksReportTheirIds) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<uint8_t> data;
    int32_t error;
  } cases[] = {
      {"title too long", "qvbin\\qvcfg.qbn",
       ConfigurationFile(ConfigDraft{640, 480, 0, 0, 0, 0, std::string(129, 't')}), 901000},
      {"screen too small", "qvbin\\qvcfg.qbn", ConfigurationFile(ConfigDraft{100, 480}), 901020},
      {"version", "qvbin\\qvt.qbn", VersionFile(556, 1010), 105000},
      {"script number", "qvbin\\qvt_list.qbn", ScriptListFile({{0, "a"}, {3, "b"}}), 901030},
      {"declared variable outside the table", "qvbin\\qvv.qbn",
       DeclarationFile({DeclDraft{1, 0, 1011, 1}}), 900070},
      {"no SYSTEM_START", "qvbin\\qvl.qbn", LabelFile({{"other", 0, 0}}), 108180},
      {"malformed labels", "qvbin\\qvl.qbn", LabelFile({{"SYSTEM_START", 0, 9}}), 104070},
      {"malformed script", "qvbin\\qvt00000.qbn",
       ScriptFile({{121, {}}}, ScrambleKeyFor("dunmarsh")), 104070},
  };
  for (auto& c : cases) {
    Clear();
    GameFiles game;
    game[c.file] = c.data;
    EXPECT_EQ(Load(game), c.error) << c.what << ": " << runtime::FirstError().text;
    if (c.error == 104070) {
      EXPECT_NE(runtime::FirstError().text.find(c.file), std::string::npos)
          << runtime::FirstError().text;
    }
  }
}

TEST_F(ScriptFilesLoad, LocalDeclarationOutsideTheTableFailsTheScriptLoad) {
  GameFiles game;
  game["qvbin\\qvv.qbn"] = DeclarationFile({DeclDraft{2, 1, 2000, 1}});
  ASSERT_EQ(Load(game), 0);
  EXPECT_FALSE(LoadScript(1));
  EXPECT_EQ(runtime::FirstError().id, 900070);
}

TEST_F(ScriptFilesLoad, AnErrorWhileResolvingLabelsFailsTheLoad) {
  GameFiles game;
  RecordDraft bad_label{0, 3, 0, Token('?', {})};  // an opcode the evaluator does not know
  game["qvbin\\qvt00001.qbn"] = ScriptFile({{42, {bad_label}}}, ScrambleKeyFor("dunmarsh"));
  ASSERT_EQ(Load(game), 0);
  EXPECT_FALSE(LoadScript(1));
  EXPECT_EQ(runtime::FirstError().id, 900030);
}

TEST_F(ScriptFilesLoad, TheTitleWordKeysTheScripts) {
  GameFiles game;
  game.title_word = "another title";
  ScrambleKey key = ScrambleKeyFor(game.title_word);
  RecordDraft label{0, 3, 0, TextLiteral("sub")};
  game["qvbin\\qvt00000.qbn"] = ScriptFile({{0, {}}, {42, {label}}}, key);

  // Read with the default word, the first command byte comes out as 0x80 (the keys differ by
  // 0x80 in their first byte), which the checks reject.
  EXPECT_EQ(Load(game), 104070);

  Clear();
  SetBuildWordOverrides("another title", std::nullopt);
  ASSERT_EQ(Load(game), 0) << runtime::FirstError().text;
  EXPECT_EQ(Program(0)->arg_records[1][0].expr_length,
            kResolvedLabelBias + uint32_t(FindLabel("sub")));
}

}  // namespace
}  // namespace corvane::script
