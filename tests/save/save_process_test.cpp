// The corvane program killed while it saves: the save file on disk is always one whole save,
// never a mix or a cut one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "platform/child_process.h"
#include "save/save_format.h"
#include "support/assemble.h"

namespace corvane::save {
namespace {

// Every frame the game fills its array with the round number and saves the array and the round
// together into one file, merging over the previous save.
const char kSavingGame[] = R"(global int data[100000]
global int round = 0
*SYSTEM_START
SAVE DNO=1 VAR=data[]
SAVE DNO=2 VAR=round NAME="big"
*again
round += 1
data[] = round
SAVE DNO=1 VAR=data[]
SAVE DNO=2 VAR=round NAME="big"
WAIT 1
GOTO *again
)";

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The int64 elements of the variable block dno of a save file; false when it is not whole.
bool ReadInts(const std::vector<uint8_t>& file, int dno, std::vector<int64_t>* out) {
  FoundBlock found;
  Bytes payload;
  SavedVariable saved;
  if (FindBlock(file.data(), file.size(), dno, &found) != BlockLookup::kOk ||
      UnpackBlockPayload(found, &payload) != UnpackResult::kOk ||
      ParseVariablePayload(payload.data(), payload.size(), 1, &saved) != PayloadCheck::kOk) {
    return false;
  }
  out->resize(saved.data_size / 8);
  for (size_t i = 0; i < out->size(); ++i) (*out)[i] = int64_t(LoadU64(saved.data + 8 * i));
  return true;
}

TEST(SavingProcess, KillingTheProgramMidSaveLeavesOneWholeSave) {
  const std::string binary = std::string(CORVANE_BINARY_DIR) + "/bin/corvane";
  if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the corvane program is not built";
  const std::string dir = corvane::testing::FreshGameDir("SavingProcess.Kill");
  std::string error;
  ASSERT_TRUE(corvane::testing::AssembleProject(kSavingGame, dir + "/game", &error)) << error;
  const std::string save = dir + "/saves/big.sd";
  int64_t last_round = -1;
  for (int attempt = 0; attempt < 6; ++attempt) {
    corvane::testing::ChildProcess child;
    ASSERT_TRUE(child.Start({binary, "--headless", "--save-dir", dir + "/saves", dir + "/game"},
                            {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, dir + "/run"));
    // Wait until this run has replaced the save at least once (every save renames a new file
    // over it), let it go on a while, then kill it wherever it is.
    const ino_t before = Inode(save);
    for (int waited = 0; waited < 1000 && Inode(save) == before; ++waited) usleep(10000);
    usleep(20000 + 37000 * attempt);
    child.Stop();
    SCOPED_TRACE("attempt " + std::to_string(attempt) + ": " + child.Errors());
    const std::vector<uint8_t> file = FileBytes(save);
    std::vector<int64_t> data, round;
    ASSERT_TRUE(ReadInts(file, 1, &data));
    ASSERT_TRUE(ReadInts(file, 2, &round));
    ASSERT_EQ(round.size(), 1u);
    ASSERT_EQ(data.size(), 100000u);
    // The array and the round of one save, never of two.
    EXPECT_EQ(data.front(), round[0]);
    EXPECT_EQ(data.back(), round[0]);
    EXPECT_GE(round[0], 0);
    last_round = round[0];
  }
  EXPECT_GT(last_round, 0);  // the game went on saving before it was killed
}

}  // namespace
}  // namespace corvane::save
