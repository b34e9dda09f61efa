// Game files for unit tests, written as loose files of a fresh game folder that becomes the
// folder the resource lookup searches. Tests thereby go through the same lookup as a game.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "resource/game_files.h"
#include "support/assemble.h"

namespace corvane::testing {

class LooseGameFiles {
 public:
  // A fresh folder named after the running test; it becomes the game folder.
  LooseGameFiles() { Clear(); }

  // Writes a file under its game name ("\" or "/" separators).
  void Add(std::string_view game_name, const std::vector<uint8_t>& data) const {
    std::string relative(game_name);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    const std::filesystem::path path = std::filesystem::path(folder_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    resource::InvalidateFolderListings();
  }

  // Removes every file and makes the folder the game folder again.
  void Clear() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "files.";
    name += info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder_ = FreshGameDir(name);
    resource::SetGameFolder(folder_);
  }

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace corvane::testing
