// A game whose file set lives only in a pack archive: the loaders find every file there, and a
// script first needed after the pack became unopenable reports 901040 with the pack's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compiled_file_writer.h"
#include "pack/pack_builder.h"
#include "platform/headless/headless_platform.h"
#include "resource/game_files.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/format/build_words.h"
#include "script/vm/execution_context.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"
#include "support/quiet_headless.h"

namespace corvane::script {
namespace {

using namespace testing;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& data) {
  // Parent folders are created first, because the stream cannot create them.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

class PackedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(CORVANE_BINARY_DIR) / "script_files_packed_game";
    fs::remove_all(root_);
    Clear();
  }
  void TearDown() override {
    Clear();
    fs::remove_all(root_);
  }
  // Clears every piece of shared state the loaders touch: packs, scripts, build words, variables,
  // error texts, error reports and the quit flag. It runs both before and after each test so
  // nothing carries over.
  void Clear() {
    resource::ResetPacks();
    ResetScriptFiles();
    ResetBuildWords();
    vm::ResetVariableTable();
    runtime::SetErrorTexts({});
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
  }
  fs::path root_;
  corvane::testing::QuietHeadless headless_;
};

TEST_F(PackedGame, StartsFromThePackAndReportsItWhenItCannotBeOpened) {
  // "dunmarsh" is the default title word when no settings file exists. The scripts are scrambled
  // with the key derived from it.
  ScrambleKey key = ScrambleKeyFor("dunmarsh");
  // A full set of 121 commands, the most the definition parser accepts.
  std::vector<CommandDef> defs(121, CommandDef{"C", {{"A", 0, 0}}});
  fs::path source = root_ / "source" / "qvbin";
  WriteFile(source / "qvcfg.qbn", ConfigurationFile(ConfigDraft{}));
  WriteFile(source / "qve.qbn", ErrorTextFile({}));
  WriteFile(source / "qvc.qbn", CommandDefinitionFile(defs));
  WriteFile(source / "qvt.qbn", VersionFile(555, 1000));
  WriteFile(source / "qvt_list.qbn", ScriptListFile({{0, "main.qvs"}, {1, "sub.qvs"}}));
  WriteFile(source / "qvv.qbn", DeclarationFile({}));
  WriteFile(source / "qvl.qbn", LabelFile({{"SYSTEM_START", 0, 0}}));
  // Each script is a single instruction with command 0 and no records.
  WriteFile(source / "qvt00000.qbn", ScriptFile({{0, {}}}, key));
  WriteFile(source / "qvt00001.qbn", ScriptFile({{0, {}}}, key));

  fs::path game = root_ / "game";
  fs::create_directories(game);
  std::string error;
  // The pack is built from the source folder, so the game folder holds only data.qpf.
  ASSERT_TRUE(packtool::CreatePack((root_ / "source").string(), (game / "data.qpf").string(),
                                   resource::pack::PackWriteOptions{}, &error))
      << error;
  resource::SetGameFolder(game.string());
  ASSERT_EQ(resource::LoadPackIndex(), 0);

  // No qvbin folder: every file comes from the pack.
  ASSERT_EQ(LoadConfiguration(), 0) << runtime::FirstError().text;
  ASSERT_EQ(LoadScriptFiles(), 0) << runtime::FirstError().text;
  // Script 0 is ready after LoadScriptFiles, and script 1's name is known from the list file.
  EXPECT_NE(Program(0), nullptr);
  EXPECT_EQ(ScriptName(1), "sub.qvs");

  // Script 1 is read only when LoadScript asks for it, so deleting the pack now makes that read
  // fail. The failure is reported and also sets the quit flag.
  fs::remove(game / "data.qpf");
  EXPECT_FALSE(LoadScript(1));
  EXPECT_EQ(runtime::FirstError().id, 901040);
  EXPECT_NE(runtime::FirstError().text.find("data.qpf"), std::string::npos)
      << runtime::FirstError().text;
  EXPECT_TRUE(runtime::QuitFlag());
}

}  // namespace
}  // namespace corvane::script
