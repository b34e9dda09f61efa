// A game that does not run while inactive, with its window inactive, blocks its tasks inside the
// current instruction, while the window keeps being served: a quit that arrives during the pause
// still ends the run.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace corvane::e2e {
namespace {

// The player closes the session after the paused game has slept a few times.
class QuitWhilePaused : public platform::HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  void SleepMs(uint32_t ms) override {
    HeadlessPlatform::SleepMs(ms);
    if (++sleeps_ == 20) PostEvent({platform::EventType::kQuit});
  }
  int sleeps() const { return sleeps_; }

 private:
  int sleeps_ = 0;
};

TEST(PausedGame, QuitDuringThePauseEndsTheRun) {
  const std::string dir = testing::FreshGameDir("PausedGame");
  std::string error;
  ASSERT_TRUE(testing::AssembleProject(
      "global int frames = 0\n*SYSTEM_START\n*again\nframes += 1\nWAIT 1\nGOTO *again\n", dir,
      &error))
      << error;
  ResetEngineState();
  vm::SetRunWhileInactive(false);  // as SCREENMODE sets it; running while inactive is the default
  platform::HeadlessPlatform::Settings settings;
  settings.quiet = true;
  settings.main_window_active = false;
  QuitWhilePaused headless(settings);
  platform::Install(&headless);
  engine::RunOptions options;
  options.game_folder = dir;
  options.take_instance_locks = false;
  engine::RunResult result = engine::RunProgram(headless, options);
  nlohmann::json dump = nlohmann::json::parse(vm::VariableDumpJson());
  platform::Install(nullptr);
  ResetEngineState();

  EXPECT_EQ(result.end, engine::RunEnd::kNormal);
  EXPECT_GE(headless.sleeps(), 20);
  // Paused from the first instruction on: the script never counted a frame.
  EXPECT_EQ(dump["variables"]["1000"], 0);
}

}  // namespace
}  // namespace corvane::e2e
