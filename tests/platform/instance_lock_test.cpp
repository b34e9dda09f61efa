// Single-instance locks between real processes: a forked child plays the second copy.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"

namespace corvane::platform {
namespace {

// Points XDG_RUNTIME_DIR at a per-test folder while each test runs, and TearDown puts the earlier
// value back.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time from sharing lock
    // files.
    runtime_ = ::testing::TempDir() + "corvane_runtime_" + std::to_string(getpid());
    saved_ = EnvironmentValue("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // LockFilePath reads XDG_RUNTIME_DIR, so path_ has to be computed after setenv.
    path_ = LockFilePath("instance-:tmp:game");
  }
  void TearDown() override {
    // An empty saved value is taken to mean the variable was unset, so it is removed again.
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
  }

  // Runs body in a child process and returns its exit status.
  template <typename Body>
  int InChild(Body body) {
    // The child leaves through _exit with the body's result as its status, so only the low 8 bits
    // reach the parent. A child killed by a signal makes the result -1.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string runtime_, saved_, path_;
};

// Turns the Result into an int so it can serve as a child's exit status.
int TryLock(const std::string& path) {
  InstanceLock lock;
  return static_cast<int>(lock.Acquire(path));
}

TEST_F(InstanceLockTest, LockFileLivesUnderTheUsersRuntimeFolder) {
  EXPECT_EQ(path_, runtime_ + "/corvane/instance-:tmp:game.lock");
  // A 300-character name has to give a path whose part after the runtime folder stays under 240
  // characters. Adding one character must still change the path, so shortened names stay distinct.
  const std::string long_name(300, 'x');
  const std::string long_path = LockFilePath(long_name);
  EXPECT_LT(long_path.size() - runtime_.size(), 240u);
  EXPECT_NE(LockFilePath(long_name + "y"), long_path);
}

TEST_F(InstanceLockTest, SecondProcessFindsTheLockHeldUntilTheFirstReleasesIt) {
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
  // The lock is held by this process, so the forked child sees it as held elsewhere. After
  // Release, a new child can take it.
  EXPECT_EQ(InChild([&] { return TryLock(path_); }),
            static_cast<int>(InstanceLock::Result::kHeldElsewhere));
  lock.Release();
  EXPECT_EQ(InChild([&] { return TryLock(path_); }),
            static_cast<int>(InstanceLock::Result::kAcquired));
}

TEST_F(InstanceLockTest, LockOfAProcessThatEndedWithoutReleasingIsFree) {
  EXPECT_EQ(InChild([&] {
              // Static, so no destructor releases it at the end of the lambda, and _exit skips
              // static destructors. Only the end of the process frees the lock.
              static InstanceLock lock;  // never released: the process just ends
              return static_cast<int>(lock.Acquire(path_));
            }),
            static_cast<int>(InstanceLock::Result::kAcquired));
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
}

TEST_F(InstanceLockTest, SecondCopyAsksTheHolderToComeToTheFront) {
  EnableActivationRequests();
  // The first call drains any request left pending, so the later check sees only the child's
  // request.
  TakeActivationRequest();  // forget any earlier request
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
  EXPECT_EQ(InChild([&] { return RequestActivation(path_) ? 0 : 1; }), 0);
  // The signal is delivered to this process before kill() returns in the child or soon after.
  bool requested = false;
  // Up to 1000 tries with 1 ms sleeps, about one second, for the request to arrive.
  for (int i = 0; i < 1000 && !requested; ++i) {
    requested = TakeActivationRequest();
    if (!requested) usleep(1000);
  }
  EXPECT_TRUE(requested);
  // Taking a request clears it, so a second take finds none.
  EXPECT_FALSE(TakeActivationRequest());
  // A released lock names no holder any more.
  lock.Release();
  // After Release, RequestActivation finds no holder, returns false, and the child exits with 1.
  EXPECT_EQ(InChild([&] { return RequestActivation(path_) ? 0 : 1; }), 1);
}

// A missing file reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Things another user (or a hostile game) could have put where the locks live. None of them may
// change a file outside, and none may keep the lock from being refused cleanly.
TEST_F(InstanceLockTest, PlantedNamesUnderTheLockFolderAreRefused) {
  namespace fs = std::filesystem;
  // The outside file sits next to the runtime folder, not inside it.
  const std::string outside = runtime_ + "-outside.txt";
  struct Case {
    const char* what;
    void (*plant)(const std::string& lock, const std::string& outside);
  } cases[] = {
      {"a link to a file outside",
       [](const std::string& lock, const std::string& outside) {
         fs::create_symlink(outside, lock);
       }},
      {"a dangling link",
       [](const std::string& lock, const std::string& outside) {
         fs::create_symlink(outside + ".new", lock);
       }},
      {"a folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); }},
      {"a FIFO", [](const std::string& lock,
                    const std::string&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The outside file is rewritten for every case, so each check reads fresh contents.
    std::ofstream(outside) << "keep me";
    fs::remove_all(path_);
    c.plant(path_, outside);
    InstanceLock lock;
    // Every planted kind has to make Acquire fail instead of opening or replacing what is there.
    EXPECT_EQ(lock.Acquire(path_), InstanceLock::Result::kFailed);
    EXPECT_EQ(ReadText(outside), "keep me");
    EXPECT_FALSE(fs::exists(outside + ".new"));
    fs::remove_all(path_);
  }
  fs::remove(outside);
}

// A lock folder that others could write to, or that is not a folder of its own, is not used.
TEST_F(InstanceLockTest, LockFolderIsUsedOnlyWhenPrivateToTheUser) {
  namespace fs = std::filesystem;
  // Each case gets its own numbered runtime folder under base, numbered 0 to 4 in case order.
  const std::string base = runtime_ + "-cases";
  struct Case {
    const char* what;
    void (*prepare)(const std::string& runtime);
    bool usable;
  } cases[] = {
      {"a fresh runtime folder", [](const std::string&) {}, true},
      {"a runtime folder others may write to",
       [](const std::string& runtime) {
         fs::create_directories(runtime);
         // 0777 lets every user write into the runtime folder.
         chmod(runtime.c_str(), 0777);
       },
       false},
      {"a runtime folder that is a link",
       [](const std::string& runtime) {
         fs::create_directories(runtime + "-real");
         fs::create_directory_symlink(runtime + "-real", runtime);
       },
       false},
      {"a lock folder others may enter",
       [](const std::string& runtime) {
         fs::create_directories(runtime + "/corvane");
         chmod(runtime.c_str(), 0700);
         // The runtime folder is private (0700), but the lock folder inside it has mode 0755.
         chmod((runtime + "/corvane").c_str(), 0755);
       },
       false},
      {"a lock folder that is a link",
       [](const std::string& runtime) {
         fs::create_directories(runtime);
         fs::create_directories(runtime + "-elsewhere");
         fs::create_directory_symlink(runtime + "-elsewhere", runtime + "/corvane");
       },
       false},
  };
  fs::create_directories(base);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string runtime = base + "/" + std::to_string(n++);
    // Leftovers from an earlier run are removed, including the link targets.
    fs::remove_all(runtime);
    fs::remove_all(runtime + "-real");
    fs::remove_all(runtime + "-elsewhere");
    c.prepare(runtime);
    // Each case overrides the variable again; TearDown restores the value saved in SetUp.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // An unusable folder shows as an empty LockFolder and an empty LockFilePath, and acquiring
    // that path then fails.
    EXPECT_EQ(LockFolder().empty(), !c.usable);
    EXPECT_EQ(LockFilePath("x").empty(), !c.usable);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(LockFilePath("x")) == InstanceLock::Result::kAcquired, c.usable);
  }
  // Cases 2 and 4 are the two links. No lock file may have been made in their targets.
  EXPECT_FALSE(fs::exists(base + "/2-real/x.lock"));
  EXPECT_FALSE(fs::exists(base + "/4-elsewhere/x.lock"));
  fs::remove_all(base);
}

}  // namespace
}  // namespace corvane::platform
