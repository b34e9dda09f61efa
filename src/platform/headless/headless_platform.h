// The headless backend: no display and no audio device. Its clock is virtual: a sleep advances it
// instead of waiting, so runs are fast and give the same result every time. Dialogs print to
// stderr and take a configured answer.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane::platform {

class HeadlessPlatform : public Platform {
 public:
  struct Settings {
    bool positive_answers = false;  // Yes / OK / Edit instead of No / Cancel / Exit
    bool quiet = false;             // do not print dialogs to stderr
    bool main_window_active = true;
    Size desktop{1920, 1080};
  };

  HeadlessPlatform() = default;
  explicit HeadlessPlatform(const Settings& settings) : settings_(settings) {}

  const char* Name() const override { return "headless"; }

  uint32_t TimeMs() override { return now_ms_; }
  void SleepMs(uint32_t ms) override { now_ms_ += ms; }

  MessageBoxAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                                  MessageBoxKind kind, MessageBoxIcon icon) override;
  ErrorDialogAnswer ShowErrorDialog(std::string_view title, std::string_view text,
                                    bool edit_enabled) override;

  bool IsMainWindowActive() override { return settings_.main_window_active; }
  Point MouseScreenPosition() override { return mouse_; }
  Size DesktopSize() override { return settings_.desktop; }

  // Test controls.
  Settings& settings() { return settings_; }
  void SetTime(uint32_t ms) { now_ms_ = ms; }
  void SetMouse(Point p) { mouse_ = p; }
  // Every dialog shown, as "caption\ntext" in code page 932, for tests to inspect.
  const std::vector<std::string>& dialogs() const { return dialogs_; }
  void ClearDialogs() { dialogs_.clear(); }

 private:
  Settings settings_;
  uint32_t now_ms_ = 0;
  Point mouse_;
  std::vector<std::string> dialogs_;
};

}  // namespace corvane::platform
