// Base of tests that run whole games in this process: the script files, the build words and the
// error reporter start fresh and are cleared afterwards; platform_ is a quiet headless backend
// for RunProgram (which installs it for the run).
#pragma once
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "script/files/build_words.h"
#include "script/files/script_files.h"
#include "script/vm/error_report.h"

namespace corvane::testing {

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::ResetScriptFiles();
    script::ResetBuildWords();
    vm::ResetErrorReporting();
    platform_.settings().quiet = true;
  }
  void TearDown() override {
    script::ResetScriptFiles();
    vm::ResetErrorReporting();
  }

  platform::HeadlessPlatform platform_;
};

}  // namespace corvane::testing
