// Single-instance locks between real processes: a forked child plays the second copy.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system.h"

namespace corvane::platform {
namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = ::testing::TempDir() + "corvane_runtime_" + std::to_string(getpid());
    saved_ = EnvironmentValue("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    path_ = LockFilePath("instance-:tmp:game");
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
  }

  // Runs body in a child process and returns its exit status.
  template <typename Body>
  int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string runtime_, saved_, path_;
};

int TryLock(const std::string& path) {
  InstanceLock lock;
  return static_cast<int>(lock.Acquire(path));
}

TEST_F(InstanceLockTest, LockFileLivesUnderTheUsersRuntimeFolder) {
  EXPECT_EQ(path_, runtime_ + "/corvane/instance-:tmp:game.lock");
  const std::string long_name(300, 'x');
  const std::string long_path = LockFilePath(long_name);
  EXPECT_LT(long_path.size() - runtime_.size(), 240u);
  EXPECT_NE(LockFilePath(long_name + "y"), long_path);
}

TEST_F(InstanceLockTest, SecondProcessFindsTheLockHeldUntilTheFirstReleasesIt) {
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
  EXPECT_EQ(InChild([&] { return TryLock(path_); }),
            static_cast<int>(InstanceLock::Result::kHeldElsewhere));
  lock.Release();
  EXPECT_EQ(InChild([&] { return TryLock(path_); }),
            static_cast<int>(InstanceLock::Result::kAcquired));
}

TEST_F(InstanceLockTest, LockOfAProcessThatEndedWithoutReleasingIsFree) {
  EXPECT_EQ(InChild([&] {
              static InstanceLock lock;  // never released: the process just ends
              return static_cast<int>(lock.Acquire(path_));
            }),
            static_cast<int>(InstanceLock::Result::kAcquired));
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
}

TEST_F(InstanceLockTest, SecondCopyAsksTheHolderToComeToTheFront) {
  EnableActivationRequests();
  TakeActivationRequest();  // forget any earlier request
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(path_), InstanceLock::Result::kAcquired);
  EXPECT_EQ(InChild([&] { return RequestActivation(path_) ? 0 : 1; }), 0);
  // The signal is delivered to this process before kill() returns in the child or soon after.
  bool requested = false;
  for (int i = 0; i < 1000 && !requested; ++i) {
    requested = TakeActivationRequest();
    if (!requested) usleep(1000);
  }
  EXPECT_TRUE(requested);
  EXPECT_FALSE(TakeActivationRequest());
  // A released lock names no holder any more.
  lock.Release();
  EXPECT_EQ(InChild([&] { return RequestActivation(path_) ? 0 : 1; }), 1);
}

}  // namespace
}  // namespace corvane::platform
