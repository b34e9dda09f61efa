// The corvane program with --input: scripted events drive a headless run, and a malformed line
// stops the run before its first frame with status 2, naming the line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "child_process.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "support/assemble.h"

namespace corvane::platform {
namespace {

// Each test gets its own scratch folder holding a freshly assembled game, and runs the built
// corvane program on that folder as a child process.
class ScriptedInputProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = std::string(CORVANE_BINARY_DIR) + "/bin/corvane";
    // The test is skipped, not failed, when the program has not been built.
    if (access(binary_.c_str(), X_OK) != 0) GTEST_SKIP() << "the corvane program is not built";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The folder is named after the current test, so the input file and the variable dump of one
    // test never meet another's.
    scratch_ = corvane::testing::FreshGameDir("input_process_" + name);
    // Counts the frames with the space bar held, until frame 9.
    std::string error;
    // In the dump, the first global (held) appears as variable 1000 and the second (frames) as
    // 1001. The loop waits one frame per pass and exits once frames reaches 10, well inside the
    // 30-frame limit Run sets.
    ASSERT_TRUE(corvane::testing::AssembleProject(
        "global int held = 0\nglobal int frames = 0\n*SYSTEM_START\n*again\n"
        "IF sys_key_counter[32] > 0\n  held += 1\nIFEND\nframes += 1\n"
        "IF frames < 10\n  WAIT 1\n  GOTO *again\nIFEND\nEXIT\n",
        scratch_ + "/game", &error))
        << error;
  }

  // Writes the scripted input to a file, runs the program headless with a 30-frame limit, and
  // returns its exit status. The run's error text is collected in errors.
  int Run(const std::string& input, std::string* errors) {
    const std::string path = scratch_ + "/input.txt";
    EXPECT_TRUE(WriteWholeFile(path, input.data(), input.size()));
    return corvane::testing::RunToEnd({binary_, "--headless", "--frames", "30", "--input", path,
                                       "--dump-vars", scratch_ + "/vars.json", scratch_ + "/game"},
                                      corvane::testing::EnvironmentWith({}), scratch_ + "/run",
                                      errors);
  }

  std::string binary_, scratch_;
};

TEST_F(ScriptedInputProcess, EventsReachTheirFrames) {
  std::string errors;
  // 0x20 and 32 name the same key, so hex and decimal key codes both work. Space is down from
  // frame 2 until the release at frame 6, so frames 2, 3, 4 and 5 count as held.
  ASSERT_EQ(Run("# hold space from frame 2 to frame 5\n2 key down 0x20\n6 key up 32\n", &errors), 0)
      << errors;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(scratch_ + "/vars.json", &bytes), FileStatus::kOk);
  const nlohmann::json dump = nlohmann::json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(dump["variables"]["1000"], 4);
  // frames reaches 10, so the script exited by itself before the 30-frame limit.
  EXPECT_EQ(dump["variables"]["1001"], 10);
}

TEST_F(ScriptedInputProcess, MalformedLineStopsBeforeTheFirstFrame) {
  std::string errors;
  // "hold" is neither down nor up. The blank line and the comment line still count, which makes
  // the bad line number 4 and not 2.
  EXPECT_EQ(Run("0 key down 32\n\n# fine so far\n3 key hold 32\n", &errors), 2);
  EXPECT_NE(errors.find("line 4"), std::string::npos) << errors;
  std::vector<uint8_t> bytes;
  // No dump file exists, because the run stopped before its first frame and the scratch folder is
  // fresh for this test.
  EXPECT_NE(ReadWholeFile(scratch_ + "/vars.json", &bytes), FileStatus::kOk);  // nothing ran
  // errors is reused here; the assertion only prints it when the status is not 0.
  EXPECT_EQ(Run("", &errors), 0) << errors;  // an empty file is no input at all
}

TEST_F(ScriptedInputProcess, MissingInputFileIsABadCommandLine) {
  std::string errors;
  // A missing input file gives status 2, the same as a malformed line.
  EXPECT_EQ(corvane::testing::RunToEnd(
                {binary_, "--headless", "--input", scratch_ + "/none.txt", scratch_ + "/game"},
                corvane::testing::EnvironmentWith({}), scratch_ + "/run", &errors),
            2);
  EXPECT_NE(errors.find("none.txt"), std::string::npos) << errors;
}

}  // namespace
}  // namespace corvane::platform
