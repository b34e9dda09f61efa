// A scratch game folder with loose files and packs written by the pack builder's library, and
// every resource source reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/subsystems.h"
#include "pack/pack_builder.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "resource/compiler_output.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/memory_cache.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"
#include "script/vm/execution_context.h"
#include "support/quiet_headless.h"

namespace corvane::resource::testing {

// Entry and Bytes turn text into pack inputs and byte vectors for the resource tests. ResourceTest
// gives each test its own folder under the gtest temp directory, named suite.test. SetUp clears
// that folder, resets the engine and sets the folder as the game folder. Tests fill it through
// WriteLoose, WritePack and WriteBytes and read entries back through Read. Read maps FindFile and
// ReadFoundFile results onto the file's text or the markers <missing> and <error>. TearDown resets
// the engine again and deletes the folder.
inline pack::PackInput Entry(std::string name, std::string_view text, uint8_t type = 0) {
  return {std::move(name), std::vector<uint8_t>(text.begin(), text.end()), type};
}

inline std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) / "corvane_resource" /
              (std::string(info->test_suite_name()) + "." + info->name());
    // Removing first drops anything left by an earlier run of the same test.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ResetAll();
    SetGameFolder(folder_.string());
  }

  void TearDown() override {
    ResetAll();
    std::filesystem::remove_all(folder_);
  }

  // One engine reset clears the resource sources; tests also call it between cases.
  static void ResetAll() { engine::ResetEngineState(); }

  std::string Path(const std::string& relative) const { return (folder_ / relative).string(); }

  void WriteLoose(const std::string& relative, std::string_view contents) {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    ASSERT_TRUE(packtool::WriteFile(Path(relative), Bytes(contents)));
    // Lets lookups that list folders see the file just written.
    InvalidateFolderListings();
  }

  std::vector<uint8_t> BuildPack(const std::vector<pack::PackInput>& files,
                                 pack::PackWriteOptions options = {}) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(pack::WritePack(files, options, &bytes, &error)) << error;
    return bytes;
  }

  void WritePack(const std::string& relative, const std::vector<pack::PackInput>& files,
                 pack::PackWriteOptions options = {}) {
    WriteBytes(relative, BuildPack(files, options));
  }

  void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    ASSERT_TRUE(packtool::WriteFile(Path(relative), bytes));
  }

  // The file's contents through the finder and the reader, or "<missing>" / "<error>".
  std::string Read(std::string_view name, FileSourceKind* kind = nullptr) {
    FileRequest request;
    // A result of zero means not found; a negative result and a failing read both become <error>,
    // so callers cannot tell those two apart.
    int found = FindFile(&request, name, true);
    if (kind) *kind = request.kind;
    if (found == 0) return "<missing>";
    if (found < 0 || ReadFoundFile(&request, name) != 0) return "<error>";
    // After a successful read, request.data holds request.size bytes.
    return std::string(reinterpret_cast<const char*>(request.data.get()), request.size);
  }

  runtime::ErrorId FirstErrorId() const {
    // Returns 0 when no error was reported, else the first error's id.
    return runtime::AnyErrorReported() ? runtime::FirstError().id : 0;
  }
  const std::vector<std::string>& Dialogs() const { return platform_.dialogs(); }

  // Headless platform whose recorded dialogs Dialogs() returns.
  corvane::testing::QuietHeadless platform_;
  std::filesystem::path folder_;
};

}  // namespace corvane::resource::testing
