// The corvane program as a process: exit statuses, the fall-back to headless without a display,
// the SDL backend under a virtual X server, and single-instance behaviour between two copies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "child_process.h"
#include "image/image_fixtures.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/system.h"
#include "support/assemble.h"

namespace corvane::platform {
namespace {

using corvane::testing::ChildProcess;
using corvane::testing::EnvironmentWith;
using corvane::testing::RunToEnd;

const std::string kIdleGame = "*SYSTEM_START\n*again\nWAIT 1\nGOTO *again\n";

class CorvaneProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = std::string(CORVANE_BINARY_DIR) + "/bin/corvane";
    if (access(binary_.c_str(), X_OK) != 0) GTEST_SKIP() << "the corvane program is not built";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    scratch_ = corvane::testing::FreshGameDir("process_" + name);
    runtime_ = scratch_ + "/runtime";
    CreateDirectories(runtime_);
  }

  std::string Game(const std::string& script) {
    const std::string dir = scratch_ + "/game";
    std::string error;
    EXPECT_TRUE(corvane::testing::AssembleProject(script, dir, &error)) << error;
    return dir;
  }

  // The environment of a run: its own runtime folder, and the display given ("" for none).
  std::vector<std::string> Env(const std::string& display) {
    return EnvironmentWith({{"XDG_RUNTIME_DIR", runtime_},
                            {"DISPLAY", display},
                            {"WAYLAND_DISPLAY", ""},
                            {"SDL_VIDEODRIVER", ""}});
  }

  int Run(const std::vector<std::string>& args, const std::string& display = "",
          std::string* errors = nullptr) {
    std::vector<std::string> argv = {binary_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv, Env(display), scratch_ + "/run", errors);
  }

  std::string binary_, scratch_, runtime_;
};

TEST_F(CorvaneProcess, ExitStatusesOfTheCommandLine) {
  const std::string empty = scratch_ + "/empty";
  CreateDirectories(empty);
  const std::string unrelated = scratch_ + "/unrelated";
  CreateDirectories(unrelated + "/pictures");
  const std::string broken = scratch_ + "/broken";
  CreateDirectories(broken + "/qvbin");
  // Its only pack is in the "pac" sub-folder (and holds no game): the folder is a game, and the
  // missing configuration ends the run.
  const std::string pac_only = scratch_ + "/pac_only";
  CreateDirectories(pac_only + "/Pac");
  ASSERT_TRUE(WriteFileAtomic(pac_only + "/Pac/data.qpf", "not a pack", 10));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--version"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"--frames"}, 2, "--frames"},
      {{"--frames", "-3", empty}, 2, "--frames"},
      {{"--no-such-option"}, 2, "--no-such-option"},
      {{"--headless", scratch_ + "/missing"}, 2, "does not exist"},
      {{"--headless", empty}, 2, "is empty"},
      {{"--headless", unrelated}, 2, "no qvbin folder and no .qpf pack"},
      {{"--headless", broken}, 1, "qvcfg.qbn"},
      {{"--headless", pac_only}, 1, "qvcfg.qbn"},
      {{"--headless", "--frames", "3", Game(kIdleGame)}, 0, ""},
      {{"/info", "--headless"}, 0, "License Information"},
      {{"--headless", "--title-word", "", Game(kIdleGame)}, 2, "--title-word"},
      {{"--headless", "--brand-word", "\xF0\x9F\x98\x80", Game(kIdleGame)}, 2, "--brand-word"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(c.args, "", &errors), c.status) << c.args.front() << "\n" << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.args.front() << "\n" << errors;
  }
}

TEST_F(CorvaneProcess, DumpsVariablesAndTakesBuildWordsFromTheCommandLine) {
  const std::string game = scratch_ + "/marsh";
  std::string error;
  ASSERT_TRUE(corvane::testing::AssembleScripts(
      {{"main.qvs", "global int counter = 7\n" + kIdleGame}}, "title_word = marsh\n", game, &error))
      << error;
  // Without its settings file the game's scripts can be read only with the word given here.
  DeleteFile(game + "/corvane.ini");
  const std::string dump = scratch_ + "/vars.json";
  std::string errors;
  EXPECT_EQ(Run({"--headless", "--frames", "2", "--title-word", "marsh", "--dump-vars", dump, game},
                "", &errors),
            0)
      << errors;
  const std::string json = ChildProcess::ReadAll(dump);
  EXPECT_NE(json.find("\"1000\": 7"), std::string::npos) << json;
  EXPECT_NE(json.find("\"error\": null"), std::string::npos) << json;
  EXPECT_NE(Run({"--headless", "--frames", "2", game}, "", &errors), 0) << errors;
}

TEST_F(CorvaneProcess, WithoutADisplayItSaysSoAndRunsHeadless) {
  std::string errors;
  EXPECT_EQ(Run({"--frames", "5", Game(kIdleGame)}, "", &errors), 0) << errors;
  EXPECT_NE(errors.find("no display could be opened"), std::string::npos) << errors;
  EXPECT_NE(errors.find("running headless"), std::string::npos) << errors;
}

// A game that draws two pictures, one with alpha in multiply mode, and then idles.
std::string DrawingGame(const std::string& dir, const std::string& project) {
  std::string error;
  EXPECT_TRUE(corvane::testing::AssembleScripts({{"main.qvs", R"(*SYSTEM_START
CG NAME="bg" IMAGE="cg\\bg.png" ORDER=1
CG NAME="fg" IMAGE="cg\\fg.png" ORDER=2 X=3 Y=2 BLENDMODE=3 OPACITY=200
*again
WAIT 1
GOTO *again
)"}},
                                                project, dir, &error))
      << error;
  using image::testing::Picture;
  const Picture bg = image::testing::Scene(128, 16, false);
  const Picture fg = image::testing::Scene(40, 9, true);
  CreateDirectories(dir + "/cg");
  const image::testing::Bytes bg_png = image::testing::PngOf(bg, false);
  const image::testing::Bytes fg_png = image::testing::PngOf(fg, true);
  EXPECT_TRUE(WriteFileAtomic(dir + "/cg/bg.png", bg_png.data(), bg_png.size()));
  EXPECT_TRUE(WriteFileAtomic(dir + "/cg/fg.png", fg_png.data(), fg_png.size()));
  return dir;
}

const char kSmallProject[] = "width = 128\nheight = 16\n";

TEST_F(CorvaneProcess, WritesTheScreenshotAtExitAndFailsWhenItCannot) {
  const std::string game = DrawingGame(scratch_ + "/drawing", kSmallProject);
  const std::string shot = scratch_ + "/shot.png";
  std::string errors;
  EXPECT_EQ(Run({"--headless", "--frames", "3", "--screenshot", shot, game}, "", &errors), 0)
      << errors;
  const std::string png = ChildProcess::ReadAll(shot);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(
      Run({"--headless", "--frames", "3", "--screenshot", scratch_ + "/no/such/shot.png", game}, "",
          &errors),
      1);
  EXPECT_NE(errors.find("could not be written"), std::string::npos) << errors;
}

class CorvaneOnXvfb : public CorvaneProcess {
 protected:
  void SetUp() override {
    CorvaneProcess::SetUp();
    if (IsSkipped()) return;
    if (corvane::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_.Start());
  }
  corvane::testing::XvfbServer xvfb_;
};

TEST_F(CorvaneOnXvfb, OpensItsWindowRunsItsFramesAndEnds) {
  std::string errors;
  EXPECT_EQ(Run({"--frames", "20", Game(kIdleGame)}, xvfb_.display(), &errors), 0) << errors;
  EXPECT_EQ(errors.find("running headless"), std::string::npos) << errors;
}

// The window composes exactly what a headless run composes, also with the frame loop on the
// game thread.
TEST_F(CorvaneOnXvfb, WindowedRunsComposeTheSameFrameAsHeadlessOnes) {
  const std::string game = DrawingGame(scratch_ + "/drawing", kSmallProject);
  const std::string threaded =
      DrawingGame(scratch_ + "/threaded", std::string(kSmallProject) + "game_thread = 1\n");
  std::string errors;
  const std::string headless = scratch_ + "/headless.png", windowed = scratch_ + "/windowed.png",
                    on_thread = scratch_ + "/thread.png";
  EXPECT_EQ(Run({"--headless", "--frames", "5", "--screenshot", headless, game}, "", &errors), 0)
      << errors;
  EXPECT_EQ(Run({"--frames", "5", "--screenshot", windowed, game}, xvfb_.display(), &errors), 0)
      << errors;
  EXPECT_EQ(Run({"--frames", "5", "--screenshot", on_thread, threaded}, xvfb_.display(), &errors),
            0)
      << errors;
  const std::string expected = ChildProcess::ReadAll(headless);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ChildProcess::ReadAll(windowed), expected);
  EXPECT_EQ(ChildProcess::ReadAll(on_thread), expected);
}

TEST_F(CorvaneOnXvfb, GameThreadModeRunsItsFramesBesideTheEventLoopAndEnds) {
  const std::string dir = scratch_ + "/threaded";
  std::string error;
  ASSERT_TRUE(corvane::testing::AssembleScripts({{"main.qvs", kIdleGame}},
                                                "game_thread = 1\nshow_window = 1\n", dir, &error))
      << error;
  std::string errors;
  EXPECT_EQ(Run({"--frames", "30", dir}, xvfb_.display(), &errors), 0) << errors;
  EXPECT_EQ(Run({"--headless", "--frames", "30", dir}, "", &errors), 0) << errors;
}

TEST_F(CorvaneOnXvfb, SecondCopyOfTheSameGameBringsTheFirstForwardAndEnds) {
  const std::string game = Game(kIdleGame);
  ChildProcess first;
  ASSERT_TRUE(first.Start({binary_, game}, Env(xvfb_.display()), scratch_ + "/first"));
  // Wait until the first copy holds its instance lock (named after the game folder).
  std::string name = AbsolutePath(game);
  for (char& c : name)
    if (c == '/') c = ':';
  const std::string saved_runtime = EnvironmentValue("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  const std::string lock_path = LockFilePath("instance-" + name);
  const std::string start_lock_path = LockFilePath("corvane1");
  setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  // The holder writes its process id into the file; before that it is absent or empty. (Taking
  // the lock to look would make the first copy find it held.)
  bool held = false;
  for (int i = 0; i < 3000 && !held && first.Running(); ++i) {
    held = !ChildProcess::ReadAll(lock_path).empty();
    if (!held) usleep(10000);
  }
  ASSERT_TRUE(held) << first.Errors();
  // It takes the instance lock while it still holds the start lock; past that point it never
  // takes the start lock again, so looking at it cannot disturb the first copy.
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    InstanceLock probe;
    started = probe.Acquire(start_lock_path) == InstanceLock::Result::kAcquired;
    if (!started) usleep(1000);
  }
  ASSERT_TRUE(started);

  std::string errors;
  EXPECT_EQ(Run({game}, xvfb_.display(), &errors), 0);
  EXPECT_NE(errors.find("already running; its window was brought to the front"), std::string::npos)
      << errors;
  EXPECT_TRUE(first.Running());

  // A headless run of the same game takes no locks and runs beside it.
  EXPECT_EQ(Run({"--headless", "--frames", "3", game}, "", &errors), 0) << errors;
  EXPECT_EQ(errors.find("already running"), std::string::npos) << errors;
  first.Stop();
}

TEST_F(CorvaneOnXvfb, CopyStartingWhileAnotherStartsEndsAtOnce) {
  const std::string game = Game(kIdleGame);
  // Another copy is in the middle of its start: it holds the start lock.
  const std::string saved_runtime = EnvironmentValue("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  InstanceLock starting;
  ASSERT_EQ(starting.Acquire(LockFilePath("corvane1")), InstanceLock::Result::kAcquired);
  setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);

  std::string errors;
  EXPECT_EQ(Run({"--frames", "100000", game}, xvfb_.display(), &errors), 0);
  EXPECT_NE(errors.find("another copy is starting"), std::string::npos) << errors;
  starting.Release();
  EXPECT_EQ(Run({"--frames", "2", game}, xvfb_.display(), &errors), 0) << errors;
  EXPECT_EQ(errors.find("another copy"), std::string::npos) << errors;
}

// A runtime with its game appended runs that game when no game folder is named, wherever it is
// started from; the folder it was started in is not looked at.
TEST_F(CorvaneProcess, RuntimeWithAnAppendedGameRunsItWithoutAGameFolder) {
  const std::string game = Game("global int seen = 0\n*SYSTEM_START\nseen = 42\nEXIT\n");
  const std::string tool = std::string(CORVANE_BINARY_DIR) + "/bin/corvane-pack";
  const std::string pack = scratch_ + "/game.qpf", bundle = scratch_ + "/bundle/game";
  CreateDirectories(scratch_ + "/bundle");
  std::string errors;
  ASSERT_EQ(RunToEnd({tool, "create", pack, game}, Env(""), scratch_ + "/pack", &errors), 0)
      << errors;
  ASSERT_EQ(RunToEnd({tool, "append", binary_, pack, bundle}, Env(""), scratch_ + "/pack", &errors),
            0)
      << errors;
  const std::string dump = scratch_ + "/bundle.json";
  EXPECT_EQ(
      RunToEnd({bundle, "--headless", "--dump-vars", dump}, Env(""), scratch_ + "/run", &errors), 0)
      << errors;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(dump, &bytes), FileStatus::kOk) << errors;
  EXPECT_EQ(nlohmann::json::parse(std::string(bytes.begin(), bytes.end()))["variables"]["1000"],
            42);
}

// A runtime whose appended-pack trailer is broken (data offset 0) fails: status 1 and the
// failure in the dump, not the normal end of a runtime without a game.
TEST_F(CorvaneProcess, BrokenTrailerIsAFailureWithItsDump) {
  std::vector<uint8_t> program;
  ASSERT_EQ(ReadWholeFile(binary_, &program), FileStatus::kOk);
  const uint8_t trailer[] = {0, 0, 0, 0, 'Q', 'V', 'R', 'S'};
  program.insert(program.end(), trailer, trailer + 8);
  const std::string broken = scratch_ + "/broken-runtime";
  ASSERT_TRUE(WriteWholeFile(broken, program.data(), program.size()));
  chmod(broken.c_str(), 0755);
  const std::string dump = scratch_ + "/broken.json";
  std::string errors;
  EXPECT_EQ(
      RunToEnd({broken, "--headless", "--dump-vars", dump}, Env(""), scratch_ + "/run", &errors), 1)
      << errors;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(dump, &bytes), FileStatus::kOk) << errors;
  EXPECT_EQ(nlohmann::json::parse(std::string(bytes.begin(), bytes.end()))["error"]["text"], "FS");
}

// A program built without AddressSanitizer to run under an address-space limit: this test
// build's own, or else a Release build in the source tree that is not older than this build's
// program (a stale one would test old code); "" when there is none.
std::string ProgramWithoutAddressSanitizer([[maybe_unused]] const std::string& own) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves far more address space than any limit would leave.
  struct stat own_stat {};
  if (stat(own.c_str(), &own_stat) != 0) return "";
  for (const char* build : {"/build/release/bin/corvane", "/build/bench/bin/corvane"}) {
    const std::string path = std::string(CORVANE_SOURCE_DIR) + build;
    struct stat release_stat {};
    if (access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &release_stat) == 0 &&
        release_stat.st_mtime >= own_stat.st_mtime) {
      return path;
    }
  }
  return "";
#else
  return own;
#endif
}

// A script that asks for more memory than there is ends with 100010 and still writes its dump:
// stopped by the memory budget, or by failed allocations under an address-space limit, where
// the memory stays used up while the error is reported and the dump is written.
TEST_F(CorvaneProcess, MemoryExhaustionEndsWithTheErrorInTheDump) {
  struct Case {
    const char* what;
    const char* script;
    const char* settings;  // corvane.ini
    int address_space_mb;  // 0: no limit
  } cases[] = {
      {"texts past the memory budget",
       "global int kept = 5\nglobal str t = \"x\"\nglobal str s[1]\nglobal int i\n*SYSTEM_START\n"
       "DIMSTR s[4000000] \"\"\nLOOP 11\n  t += t\nLOOPEND\nLOOP 4000000\n  s[i] = t\n  i += 1\n"
       "LOOPEND\nEXIT\n",
       "memory_budget_mb = 64\n", 0},
      {"texts until the address space is used up",
       "global int kept = 5\nglobal str t = \"0123456789abcdef\"\nglobal str s[1]\n"
       "global int i\n*SYSTEM_START\nt += t\nt += t\nDIMSTR s[1000000] \"\"\n"
       "LOOP 1000000\n  s[i] = t\n  i += 1\nLOOPEND\nEXIT\n",
       "memory_budget_mb = 999999999\n", 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = binary_;
    if (c.address_space_mb != 0) {
      program = ProgramWithoutAddressSanitizer(binary_);
      if (program.empty()) continue;
    }
    const std::string game = Game(c.script);
    ASSERT_TRUE(WriteFileAtomic(game + "/corvane.ini", c.settings, std::string(c.settings).size()));
    const std::string dump = scratch_ + "/dump.json";
    DeleteFile(dump);
    std::vector<std::string> argv = {program,       "--headless", "--frames", "5",
                                     "--dump-vars", dump,         game};
    if (c.address_space_mb != 0) {
      argv.insert(argv.begin(), {"/bin/sh", "-c",
                                 "ulimit -v " + std::to_string(c.address_space_mb * 1024) +
                                     " && exec \"$0\" \"$@\""});
    }
    std::string errors;
    EXPECT_EQ(RunToEnd(argv, Env(""), scratch_ + "/run", &errors), 1) << errors;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadWholeFile(dump, &bytes), FileStatus::kOk) << errors;
    const auto parsed = nlohmann::json::parse(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(parsed["error"]["id"], 100010);
    EXPECT_EQ(parsed["variables"]["1000"], 5);
  }
}

// A lock that cannot be taken (a runtime folder others may write to) does not keep the game from
// running: one warning, and the game's own end.
TEST_F(CorvaneOnXvfb, GameRunsWithOneWarningWhenNoLockCanBeTaken) {
  const std::string game = Game("*SYSTEM_START\nEXIT\n");
  chmod(runtime_.c_str(), 0777);
  std::string errors;
  EXPECT_EQ(Run({"--frames", "5", game}, xvfb_.display(), &errors), 0) << errors;
  chmod(runtime_.c_str(), 0755);
  const size_t first = errors.find("single-instance guard");
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find("single-instance guard", first + 1), std::string::npos) << errors;
  EXPECT_EQ(errors.find("running headless"), std::string::npos) << errors;
}

}  // namespace
}  // namespace corvane::platform
