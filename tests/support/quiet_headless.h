// The headless platform most tests run on: it prints nothing, and it is the installed platform
// while the object lives (a fixture member is installed before SetUp and removed after
// TearDown).
#pragma once
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace corvane::testing {

class QuietHeadless : public platform::HeadlessPlatform {
 public:
  explicit QuietHeadless(Settings settings = {}) : HeadlessPlatform(Quiet(settings)) {
    platform::Install(this);
  }
  ~QuietHeadless() override { platform::Install(nullptr); }
  QuietHeadless(const QuietHeadless&) = delete;
  QuietHeadless& operator=(const QuietHeadless&) = delete;

 private:
  static Settings Quiet(Settings settings) {
    settings.quiet = true;
    return settings;
  }
};

}  // namespace corvane::testing
