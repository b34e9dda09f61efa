// Games served from packs through the real start-up: the pack scan runs before the
// configuration is read, so a game folder holding only packs starts, and an update pack replaces
// the files of the packs before it.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "pack/pack_builder.h"
#include "platform/files.h"
#include "resource/file_lookup.h"
#include "resource/pack_index.h"

namespace corvane::e2e {
namespace {

// Assembles source into a scratch folder and packs its files into pack_path.
void AssemblePacked(const std::string& source, const std::string& scratch,
                    const std::string& pack_path) {
  std::string error;
  ASSERT_TRUE(testing::AssembleProject(source, scratch, &error)) << error;
  ASSERT_TRUE(packtool::CreatePack(scratch, pack_path, {}, &error)) << error;
}

GameRun RunFolder(const std::string& dir) {
  GameRun run = RunGameFolder(dir, 10);
  resource::ResetPacks();
  resource::SetLookupSettings({});
  return run;
}

const char* Program(int value) {
  static std::string text;
  text = "global int result = 0\n*SYSTEM_START\nresult = " + std::to_string(value) + "\nEXIT\n";
  return text.c_str();
}

TEST(PackedGame, StartsFromPacksAndUpdatePacksReplaceEarlierFiles) {
  const std::string root = testing::FreshGameDir("PackedGame");
  const std::string game = root + "/game";
  ASSERT_TRUE(platform::CreateDirectories(game));
  AssemblePacked(Program(1), root + "/base", game + "/data.qpf");

  GameRun run = RunFolder(game);
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1000"), 1);

  AssemblePacked(Program(2), root + "/update", game + "/update1.qpf");
  run = RunFolder(game);
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1000"), 2);
}

}  // namespace
}  // namespace corvane::e2e
