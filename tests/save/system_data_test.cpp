// The system data files (engine settings, save folder mode), the save folder of each mode, and
// crash-safe writing: a failure at any step of an atomic write leaves the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/engine_settings.h"
#include "save/save_folder.h"
#include "support/assemble.h"

namespace corvane::save {
namespace {

using runtime::EngineSettings;
using runtime::SettingsFields;

// Builds a settings file of 32-bit little-endian fields, with field i at byte 4·i. The fields are
// written into a 128-byte buffer first, so every index must be below 32. The buffer is then cut or
// zero-padded to `size`: size 8 keeps only fields 0 and 1.
std::vector<uint8_t> FieldsFile(std::initializer_list<std::pair<int, uint32_t>> fields,
                                size_t size = 128) {
  std::vector<uint8_t> bytes(128, 0);
  for (auto [index, value] : fields) {
    for (int i = 0; i < 4; ++i) bytes[4 * index + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  bytes.resize(size);
  return bytes;
}

// Parses the bytes and applies the fields over default settings, so anything the file does not set
// keeps its default.
EngineSettings Applied(const std::vector<uint8_t>& file) {
  EngineSettings settings;
  runtime::ApplyEngineSettingsFields(runtime::ParseSettingsFields(file.data(), file.size()),
                                     &settings);
  return settings;
}

// The defaults come first because every "not listed" case expects them unchanged.
TEST(EngineSettingsFile, FieldsMapToTheirSettings) {
  const EngineSettings defaults;
  EXPECT_EQ(defaults.render_worker_limit, 4);
  EXPECT_EQ(defaults.scaling_code, 1);
  EXPECT_TRUE(defaults.simd_allowed && defaults.sse2_allowed);
  EXPECT_EQ(defaults.surface_bits_per_pixel, 32);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool (*holds)(const EngineSettings&);
  } cases[] = {
      {"field 4 = 0: one worker", FieldsFile({{4, 0}}),
       [](const EngineSettings& s) { return s.render_worker_limit == 1; }},
      {"field 4 = 1: up to four", FieldsFile({{4, 1}}),
       [](const EngineSettings& s) { return s.render_worker_limit == 4; }},
      {"field 4 = 7 leaves the limit", FieldsFile({{4, 7}}),
       [](const EngineSettings& s) { return s.render_worker_limit == 4; }},
      {"scaling 0..3 give 1, 2, 3, 0", FieldsFile({{7, 3}}),
       [](const EngineSettings& s) { return s.scaling_code == 0; }},
      {"scaling 2", FieldsFile({{7, 2}}),
       [](const EngineSettings& s) { return s.scaling_code == 3; }},
      {"scaling 4 is not listed", FieldsFile({{7, 4}}),
       [](const EngineSettings& s) { return s.scaling_code == 1; }},
      {"drawing method 0", FieldsFile({{8, 0}}),
       [](const EngineSettings& s) { return s.renderer_mode == 3 && s.gpu_path == 1; }},
      {"drawing method 1", FieldsFile({{8, 1}}),
       [](const EngineSettings& s) { return s.renderer_mode == 2 && s.gpu_path == 1; }},
      {"drawing method 2", FieldsFile({{8, 2}}),
       [](const EngineSettings& s) {
         return s.renderer_mode == 1 && s.gpu_path == 1 && s.direct3d == 0;
       }},
      {"drawing method 3", FieldsFile({{8, 3}}),
       [](const EngineSettings& s) { return s.renderer_mode == 0 && s.gpu_path == 0; }},
      {"16-bit surfaces", FieldsFile({{13, 1}}),
       [](const EngineSettings& s) {
         return s.surface_bits_per_pixel == 16 && s.surface_format_code == 26;
       }},
      {"no SIMD", FieldsFile({{2, 0}}), [](const EngineSettings& s) { return !s.simd_allowed; }},
      {"no SSE2", FieldsFile({{3, 0}}), [](const EngineSettings& s) { return !s.sse2_allowed; }},
      {"field 2 = 5 is not listed", FieldsFile({{2, 5}}),
       [](const EngineSettings& s) { return s.simd_allowed; }},
      {"script option", FieldsFile({{10, 1}}),
       [](const EngineSettings& s) { return s.script_option == 1; }},
      {"video renderer option off", FieldsFile({{0, 0}}),
       [](const EngineSettings& s) { return s.video_renderer_option == 0; }},
      {"composition off", FieldsFile({{22, 1}}),
       [](const EngineSettings& s) { return s.disable_desktop_composition; }},
      {"field 15 = 2", FieldsFile({{15, 2}}),
       [](const EngineSettings& s) { return s.stored_option_15 == 2; }},
      {"double-click maximises", FieldsFile({{9, 1}}),
       [](const EngineSettings& s) { return s.caption_double_click_maximises; }},
      // A short file leaves the missing fields 0: field 4 is then 0 (one worker), field 2 stays.
      {"8-byte file", FieldsFile({{0, 1}, {1, 1}}, 8),
       [](const EngineSettings& s) { return s.render_worker_limit == 1 && !s.simd_allowed; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Applied(c.file))) << c.what;

  // Three bytes hold no whole field, and the staging size still comes out as 512 by 256.
  const EngineSettings read = Applied(FieldsFile({}, 3));
  EXPECT_EQ(read.staging_width, 512);
  EXPECT_EQ(read.staging_height, 256);
  EXPECT_EQ(read.scaling_code, 1);  // field 7 = 0
}

TEST(EngineSettingsFile, FilesAreReadFromTheFolderAndMissingOnesKeepTheDefaults) {
  const std::string dir = corvane::testing::FreshGameDir("EngineSettingsFile.Read");
  // With neither file present, reading keeps the defaults. Settings() is shared state, so the test
  // resets it at the end for later tests.
  runtime::ReadEngineSettings(dir);
  runtime::ReadSaveFolderSetting(dir);
  EXPECT_EQ(runtime::Settings().render_worker_limit, 4);
  EXPECT_EQ(runtime::Settings().save_folder_mode, 0);

  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  // qvcfg.dat may be longer than 128 bytes. Its field 21 is written, but the save folder mode is
  // checked after qvsfs.dat is read and comes out as 2.
  write("qvcfg.dat", FieldsFile({{4, 0}, {10, 1}, {21, 3}}, 200));
  write("qvsfs.dat", FieldsFile({{21, 2}}));
  runtime::ReadEngineSettings(dir);
  runtime::ReadSaveFolderSetting(dir);
  EXPECT_EQ(runtime::Settings().render_worker_limit, 1);
  EXPECT_EQ(runtime::Settings().script_option, 1u);
  EXPECT_EQ(runtime::Settings().save_folder_mode, 2);
  write("qvsfs.dat", FieldsFile({{21, 4}}));
  runtime::ReadSaveFolderSetting(dir);
  EXPECT_EQ(runtime::Settings().save_folder_mode, 0);  // any other value counts as 0
  runtime::ResetEngineSettings();
}

TEST(SaveFolders, EachModeFormsItsFolder) {
  struct Case {
    int mode;
    const char* host;
    const char* script;
  } cases[] = {
      {0, "/games/g/save/", "save\\"},
      {1, "/home/u/.local/share/VORALE_SaveData/dunmarsh/save/",
       "\\home\\u\\.local\\share\\VORALE_SaveData\\dunmarsh\\save\\"},
      {2, "/home/u/Documents/VORALE_SaveData/dunmarsh/save/",
       "\\home\\u\\Documents\\VORALE_SaveData\\dunmarsh\\save\\"},
      {3, "/home/u/Documents/My Games/VORALE_SaveData/dunmarsh/save/",
       "\\home\\u\\Documents\\My Games\\VORALE_SaveData\\dunmarsh\\save\\"},
      {7, "/games/g/save/", "save\\"},
  };
  for (const Case& c : cases) {
    // Arguments after the mode: the two words, the game folder, the data home and the documents
    // folder. A trailing "/" on the documents folder is not doubled.
    const SaveFolder folder = SaveFolderFor(c.mode, "VORALE", "dunmarsh", "/games/g",
                                            "/home/u/.local/share", "/home/u/Documents/");
    EXPECT_EQ(folder.host_path, c.host) << c.mode;
    EXPECT_EQ(folder.script_path, c.script) << c.mode;
  }
  // Words never step out of their folder.
  EXPECT_EQ(SaveFolderFor(1, "..", "a/b", "/g", "/d", "/m").host_path, "/d/_.._SaveData/a_b/save/");
}

// --- Crash-safe writing ---------------------------------------------------------------------

platform::AtomicWriteStep g_failing_step;
// Counts every call of the fault hook, so the test can tell the hook was reached at all.
int g_steps_seen = 0;
// Returning a non-zero errno makes the atomic write fail at that step, and 0 lets the step go
// ahead.
int FailAt(platform::AtomicWriteStep step) {
  ++g_steps_seen;
  return step == g_failing_step ? ENOSPC : 0;
}

// Sorted, so the folder can be compared with one expected list and a leftover temporary file would
// show up as an extra name.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the whole file as bytes, and gives an empty string if the file cannot be opened.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AtomicWrites, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  const std::string dir = corvane::testing::FreshGameDir("AtomicWrites.Steps");
  const std::string path = dir + "/data.sd";
  const std::string old_content = "old content";
  ASSERT_TRUE(platform::WriteFileAtomic(path, old_content.data(), old_content.size()));
  using Step = platform::AtomicWriteStep;
  // Every step up to and including the rename is failed in turn. Each failure must return the
  // injected errno, leave the old content in place and remove the temporary file. The hook is
  // cleared after every attempt so that later writes run normally.
  for (Step step :
       {Step::kCreateTemporary, Step::kWrite, Step::kFlush, Step::kClose, Step::kRename}) {
    g_failing_step = step;
    g_steps_seen = 0;
    platform::SetAtomicWriteFault(FailAt);
    const std::string fresh = "new content that is longer";
    EXPECT_EQ(platform::WriteFileAtomicErrno(path, fresh.data(), fresh.size()), ENOSPC)
        << static_cast<int>(step);
    platform::SetAtomicWriteFault(nullptr);
    EXPECT_GT(g_steps_seen, 0);
    EXPECT_EQ(Contents(path), old_content) << static_cast<int>(step);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"data.sd"}) << static_cast<int>(step);
  }
  // After the rename only the folder flush can fail: the new content is in place and the
  // failure is still told.
  g_failing_step = Step::kFlushFolder;
  platform::SetAtomicWriteFault(FailAt);
  EXPECT_EQ(platform::WriteFileAtomicErrno(path, "x", 1), ENOSPC);
  platform::SetAtomicWriteFault(nullptr);
  EXPECT_EQ(Contents(path), "x");
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"data.sd"});
}

TEST(AtomicWrites, ALinkPlantedBesideTheFileIsNeverWrittenThrough) {
  const std::string dir = corvane::testing::FreshGameDir("AtomicWrites.Links");
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep";
  // A link named like the temporary file points at another file. The write must replace data.sd
  // without writing into that file.
  std::filesystem::create_symlink(victim, dir + "/data.sd.tmp");
  ASSERT_TRUE(platform::WriteFileAtomic(dir + "/data.sd", "new", 3));
  EXPECT_EQ(Contents(dir + "/data.sd"), "new");
  EXPECT_EQ(Contents(victim), "keep");
}

TEST(AtomicWrites, KillingAWriterMidwayLeavesTheOldOrTheNewFileWhole) {
  const std::string dir = corvane::testing::FreshGameDir("AtomicWrites.Kill");
  const std::string path = dir + "/data.sd";
  // Two 3 MiB contents (3 << 20 = 3,145,728 bytes) make each write last long enough to be killed
  // in the middle.
  const std::string a(3 << 20, 'a'), b(3 << 20, 'b');
  ASSERT_TRUE(platform::WriteFileAtomic(path, a.data(), a.size()));
  for (int round = 0; round < 8; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child alternates b and a without end and never leaves the loop, so it runs no test
      // code after the fork.
      for (int i = 0;; ++i) {
        const std::string& next = i % 2 ? a : b;
        platform::WriteFileAtomic(path, next.data(), next.size());
      }
    }
    // Let it write a while (the child loops until killed), then kill it without warning.
    usleep(20000 + 15000 * round);
    // SIGKILL gives the child no chance to clean up, and waitpid reaps it before the file is read.
    // The round number lengthens each run so kills land at different points of a write.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = Contents(path);
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace corvane::save
