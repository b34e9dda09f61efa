// Shared set-up of fuzz targets: a quiet headless backend so that reports print nothing, and a
// scratch folder for targets that must put their input on disk (packs are opened by name),
// removed when the process ends.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"

namespace corvane::fuzz {

// Installs a quiet headless backend once per process, so that reports print nothing. It keeps
// every dialog it was asked to show: targets that report errors clear them after each input, or
// a long run would grow without bound.
inline platform::HeadlessPlatform& InstallQuietHeadless() {
  static platform::HeadlessPlatform platform(platform::HeadlessPlatform::Settings{.quiet = true});
  static const bool installed = (platform::Install(&platform), true);
  (void)installed;
  return platform;
}

// Forgets the reports of the last input: the error reporter shows the next error again, and the
// dialogs kept so far are dropped.
inline void ForgetReports() {
  runtime::ResetErrorReporting();
  InstallQuietHeadless().ClearDialogs();
}

inline const std::string& ScratchFolder(const char* target) {
  static const std::string folder = [target] {
    auto path = std::filesystem::temp_directory_path() /
                ("corvane_" + std::string(target) + "_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    static const std::filesystem::path remove_at_exit = path;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(remove_at_exit, ignored);
    });
    InstallQuietHeadless();
    return path.string();
  }();
  return folder;
}

}  // namespace corvane::fuzz
