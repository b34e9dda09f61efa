// Base of tests that run whole games in this process: the script files, the build words and the
// error reporter start fresh and are cleared afterwards; platform_ is a quiet headless backend
// for RunProgram (which installs it for the run).
#pragma once
#include <gtest/gtest.h>

#include "engine/subsystems.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"

namespace corvane::testing {

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetEngineState();
    platform_.settings().quiet = true;
  }
  void TearDown() override { engine::ResetEngineState(); }

  platform::HeadlessPlatform platform_;
};

}  // namespace corvane::testing
