// A fixture for tests of the SDL backend: a virtual X server and the backend opened on it.
// Skipped where Xvfb is not installed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "child_process.h"
#include "platform/sdl/sdl_platform.h"

namespace corvane::platform {

class SdlOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (corvane::testing::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_.Start());
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    backend_ = OpenSdlPlatform(&why);
    ASSERT_TRUE(backend_) << why;
  }
  void TearDown() override { backend_.reset(); }

  // Serves events until the condition holds (or a generous number of rounds has passed).
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    Event e;
    for (int i = 0; i < 2000 && !condition(); ++i) {
      while (backend_->PollEvent(&e)) {
      }
      backend_->SleepMs(1);
    }
    return condition();
  }

  corvane::testing::XvfbServer xvfb_;
  std::unique_ptr<Platform> backend_;
};

}  // namespace corvane::platform
