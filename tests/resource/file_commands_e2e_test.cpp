// The file commands in compiled scripts, run headless: the handlers are bound into the command
// table after it is built, data files lie beside the game's qvbin folder.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e/e2e_support.h"
#include "engine/engine_hooks.h"
#include "file_commands/file_commands.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/memory_cache.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"
#include "script/vm/command_handler.h"

namespace corvane::resource::testing {
namespace {

using nlohmann::json;

// Start-up hands the configuration's lookup switches and extension orders to the finder.
int LoadConfigurationAndLookupSettings() {
  // The default hook loads the configuration first, and its return code is passed through
  // unchanged. The counts 7 and 2 copy the configuration's image and sound extension orders into
  // the finder's settings.
  int rc = engine::DefaultEngineHooks().load_configuration();
  const script::GameConfig& config = script::Config();
  LookupSettings settings;
  settings.loose_first_development = config.loose_first_development;
  settings.loose_first_packed = config.loose_first_packed;
  std::copy_n(config.image_extension_order, 7, settings.image_extension_order);
  std::copy_n(config.sound_extension_order, 2, settings.sound_extension_order);
  SetLookupSettings(settings);
  return rc;
}

// Start-up indexes the game's packs once the game folder is known.
void SetGameFolderAndLoadPacks(const std::string& folder) {
  // The game folder must be set before the packs are reset and indexed, so that the index is built
  // from this game's packs and not from a previous run's.
  engine::DefaultEngineHooks().set_game_folder(folder);
  ResetPacks();
  LoadPackIndex();
}

struct DataFile {
  std::string path;  // relative to the game folder
  std::string bytes;
};

using ProcessStarts = std::vector<platform::HeadlessPlatform::ProcessStart>;

// Assembles the script into a fresh game folder, writes the data files beside it, and runs the
// engine headless for at most 30 frames. It then parses the variable dump. If assembly fails, it
// returns at once with assembled false and nothing run.
e2e::GameRun RunWithFiles(const std::string& source, const std::vector<DataFile>& files,
                          std::string* dir_out = nullptr, ProcessStarts* starts = nullptr) {
  e2e::GameRun run;
  const std::string dir = e2e::FreshGameDirForThisTest();
  run.assembled = corvane::testing::AssembleProject(source, dir, &run.assembler_error);
  if (!run.assembled) return run;
  for (const auto& f : files) {
    std::filesystem::path p = std::filesystem::path(dir) / f.path;
    std::filesystem::create_directories(p.parent_path());
    // Files are written in binary so that bytes such as \r\n reach the disk unchanged; the CSV
    // test counts them.
    std::ofstream(p, std::ios::binary).write(f.bytes.data(), f.bytes.size());
    if (p.extension() == ".sh") {
      // Script files get owner read, write and execute permissions, so the engine treats them as
      // programs (see the PROGRAM=1 test).
      std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    }
  }
  if (dir_out) *dir_out = dir;
  // Engine state is reset before the run so that globals and tables left by an earlier test do not
  // leak into this one.
  e2e::ResetEngineState();
  {
    corvane::testing::QuietHeadless headless;
    engine::EngineHooks hooks = engine::DefaultEngineHooks();
    hooks.load_configuration = LoadConfigurationAndLookupSettings;
    // Both hooks replace the defaults but call them first, so the finder settings and the pack
    // index are set up the way start-up does it.
    hooks.set_game_folder = SetGameFolderAndLoadPacks;
    engine::RunOptions options;
    options.game_folder = dir;
    options.take_instance_locks = false;
    options.max_frames = 30;
    options.hooks = &hooks;
    run.result = engine::RunProgram(headless, options);
    run.dump = json::parse(vm::VariableDumpJson());
    // The recorded process starts are copied out while the headless platform still exists; it is
    // destroyed at the end of this block.
    if (starts) *starts = headless.process_starts();
  }
  // The memory cache stays for the test to look at; the next run starts with a reset.
  return run;
}

TEST(FileCommandScripts, ReadCountAndListFiles) {
  const char* source = R"(global str fields[8]
global int count
global str lines[6]
global int has_file
global int has_missing
global int has_image
global real has_folder
global int size
*SYSTEM_START
FILEREAD NAME="Data/List.CSV" VAR=fields
FILEINFO NAME="data\\list.csv" VAR=count
FILECACHE NAME="data\\lines.txt" VAR=lines
FILELIST FILE="DATA\\LIST.csv" EXIST=1 VAR=has_file
FILELIST FILE="data\\none.csv" EXIST=1 VAR=has_missing
FILELIST IMAGE="cg\\bg01" EXIST=1 VAR=has_image
FILELIST FOLDER="Data" EXIST=1 VAR=has_folder
FILELIST FILE="data\\list.csv" SIZE=1 VAR=size
EXIT
)";
  // The stored names differ from the script's names in case and slash direction, so lookups ignore
  // case and accept backslashes. The image is named without an extension and is found as
  // CG/BG01.png.
  e2e::GameRun run = RunWithFiles(source, {{"data/list.csv", "a, \"b,c\"\r\nd,\r\n"},
                                           {"data/lines.txt", "one\ntwo"},
                                           {"CG/BG01.png", "png"}});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // Fields come from the CSV "a, \"b,c\"\r\nd,\r\n": the space after the comma is dropped and the
  // quoted field keeps its quotes and comma. That gives a, "b,c", d and an empty field, four in
  // all, and the rest of the 8-slot array stays empty.
  EXPECT_EQ(run.Var("1000"), json({"a", "\"b,c\"", "d", "", "", "", "", ""}));
  EXPECT_EQ(run.Var("1001"), 4);
  // Each line comes back ending in \r, even the last one, which has no newline in the file.
  EXPECT_EQ(run.Var("1002"), json({"one\r", "two\r", "", "", "", ""}));
  EXPECT_EQ(run.Var("1003"), 1);
  EXPECT_EQ(run.Var("1004"), 0);
  EXPECT_EQ(run.Var("1005"), 1);
  // has_folder is a real variable, so the existence flag arrives as 1.0.
  EXPECT_EQ(run.Var("1006"), 1.0);
  // The CSV is 14 bytes: a, space, quote, b, comma, c, quote, \r, \n, d, comma, \r, \n, plus the
  // first comma.
  EXPECT_EQ(run.Var("1007"), 14);
}

TEST(FileCommandScripts, MissingFilesAreErrorsForReadingCommands) {
  e2e::GameRun run = RunWithFiles(
      "global str f[2]\n*SYSTEM_START\nFILEREAD NAME=\"nothing.csv\" "
      "VAR=f\nEXIT\n",
      {});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  // A missing file read by FILEREAD stops the run with this error id, and the message names the
  // file.
  EXPECT_EQ(run.ErrorId(), 104060);
  EXPECT_NE(run.ErrorText().find("nothing.csv"), std::string::npos);
}

TEST(FileCommandScripts, FileCopiesCreatesAndDeletesInsideTheGameFolderOnly) {
  const char* source = R"(global str copy[3]
global int gone = 7
*SYSTEM_START
FILELIST FILE="data\\gone.txt" EXIST=1 VAR=gone
FILE FOLDER="Save\\Slot" MKDIR=1
FILE PATH="DATA\\A.TXT" DEST="save\\slot\\b.txt" COPY=1
FILE PATH="data\\gone.txt" DELETE=1
FILE PATH="data\\a.txt" DEST="..\\escaped.txt" COPY=1
FILE PATH="..\\outside.txt" DELETE=1
FILEREAD NAME="save\\slot\\b.txt" VAR=copy
FILELIST FILE="data\\gone.txt" EXIST=1 VAR=gone
EXIT
)";
  std::string dir;
  // gone starts at 7; by the end it must read 0, as shown by the last FILELIST after the delete.
  e2e::GameRun run =
      RunWithFiles(source, {{"data/a.txt", "copied,too"}, {"data/gone.txt", "x"}}, &dir);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  std::filesystem::path game(dir);
  // The copy was named save\slot\b.txt but lands in the Save/Slot folder made by MKDIR, because
  // lookups ignore case.
  std::ifstream copied(game / "Save/Slot/b.txt");
  std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "copied,too");
  EXPECT_FALSE(std::filesystem::exists(game / "data/gone.txt"));
  EXPECT_FALSE(std::filesystem::exists(game.parent_path() / "escaped.txt"));
  // Later lookups see the files the commands created and deleted.
  EXPECT_EQ(run.Var("1000"), json({"copied", "too", ""}));
  EXPECT_EQ(run.Var("1001"), 0);
}

// Scripts reach the user-data folder through the name system variable 106 hands them; other
// absolute names stay refused.
TEST(FileCommandScripts, FileCommandsReachTheUserDataFolderByItsName) {
  const std::string dir = e2e::FreshGameDirForThisTest();
  const std::filesystem::path data = std::filesystem::path(dir).parent_path() / "user-data";
  const std::filesystem::path outside = std::filesystem::path(dir).parent_path() / "elsewhere";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(outside);
  // The old value is kept and put back before the assertions below, so a failing assertion cannot
  // leave XDG_DATA_HOME changed for later tests.
  const char* previous = getenv("XDG_DATA_HOME");
  const std::string kept = previous ? previous : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The second DEST concatenates an absolute path outside both the game folder and the user-data
  // folder into the script.
  const std::string source = R"(global str back[2]
global str folder
*SYSTEM_START
folder = sys_appdata_folder
FILE FOLDER=folder + "\\Game\\Saves" MKDIR=1
FILE PATH="data\\a.txt" DEST=folder + "\\game\\saves\\a.txt" COPY=1
FILE PATH="data\\a.txt" DEST=")" +
                             outside.string() + R"(/b.txt" COPY=1
FILEREAD NAME=folder + "\\GAME\\SAVES\\A.TXT" VAR=back
EXIT
)";
  e2e::GameRun run = RunWithFiles(source, {{"data/a.txt", "one,two"}});
  if (previous) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The folder is created as Game/Saves, and the later copy and read reach it under other
  // capitalisations.
  EXPECT_TRUE(std::filesystem::exists(data / "Game/Saves/a.txt"));
  EXPECT_EQ(run.Var("1000"), json({"one", "two"}));
  // The copy to the outside absolute path was refused without raising an error.
  EXPECT_FALSE(std::filesystem::exists(outside / "b.txt"));
}

TEST(FileCommandScripts, CachesImagesAndOpensProgramsOfTheGame) {
  const char* source = R"(global str program
global str folder_program = "unchanged"
global int number_program = 7
*SYSTEM_START
FILE PATH="CG\\Bg01" CACHE=2
FILE PATH="CG\\Bg01" CACHE=2
FILE PATH="cg\\none" CACHE=3
FILE PATH="tools\\run.sh" OPEN=1 PARAM="--fast  two"
FILE PATH="..\\run.sh" OPEN=1
FILELIST FILE="Tools\\Run.sh" PROGRAM=1 VAR=program
FILELIST FOLDER="tools" PROGRAM=1 VAR=folder_program
FILELIST FILE="tools\\run.sh" PROGRAM=1 VAR=number_program
EXIT
)";
  // The memory cache survives a run, so it is cleared before this run and again after the checks,
  // leaving later tests with an empty cache.
  ClearMemoryCache();
  ProcessStarts starts;
  std::string dir;
  e2e::GameRun run = RunWithFiles(
      source, {{"cg/bg01.png", "png bytes"}, {"tools/run.sh", "#!/bin/sh\n"}}, &dir, &starts);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // The two identical CACHE=2 lines leave a single entry under index 1 and none under 2. The
  // missing cg\none adds nothing and raises no error.
  EXPECT_EQ(MemoryCacheCount(1), 1);
  EXPECT_EQ(MemoryCacheCount(2), 0);
  ASSERT_NE(MemoryCacheEntry(1, 0), nullptr);
  // The entry is named in lower case with the extension the lookup found.
  EXPECT_EQ(MemoryCacheEntry(1, 0)->name, "cg\\bg01.png");
  EXPECT_EQ(MemoryCacheEntry(1, 0)->type, kFilePng);
  ClearMemoryCache();
  // Only one start is recorded, because the ..\run.sh open lies outside the game folder. The
  // double space in PARAM yields no empty argument.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, (std::filesystem::path(dir) / "tools/run.sh").string());
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"--fast", "two"}));
  // An executable file opens itself; a folder has no program; numbers receive 0.
  EXPECT_EQ(run.Var("1000"), (std::filesystem::path(dir) / "tools/run.sh").string());
  // FOLDER with PROGRAM=1 writes an empty string over "unchanged".
  EXPECT_EQ(run.Var("1001"), "");
  // The integer variable receives 0 instead of the program path.
  EXPECT_EQ(run.Var("1002"), 0);
}

// A headless run starts no process: opening and waiting is asked of the backend, which records
// the request and declines it instead of running the program and blocking the engine.
TEST(FileCommandScripts, HeadlessOpenAndWaitStartsNothing) {
  const char* source = R"(global int after = 0
*SYSTEM_START
FILE PATH="tools\\mark.sh" OPENWAIT=1 PARAM="x"
after = 1
EXIT
)";
  ProcessStarts starts;
  std::string dir;
  e2e::GameRun run =
      RunWithFiles(source, {{"tools/mark.sh", "#!/bin/sh\ntouch \"$0.ran\"\n"}}, &dir, &starts);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  // after = 1 shows the script went on at once, without waiting for a program.
  EXPECT_EQ(run.Var("1000"), 1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, (std::filesystem::path(dir) / "tools/mark.sh").string());
  EXPECT_TRUE(starts[0].wait);
  // No .ran file exists, so the script was never executed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "tools/mark.sh.ran"));
}

struct ExportCall {
  std::string layer, path;
  int format = -1, level = -1;
};
// The exporter below is a plain function, so it records its calls in this global. It is cleared
// before each use.
std::vector<ExportCall> g_exports;

file_commands::LayerExportResult RecordExport(std::string_view layer, std::string_view path,
                                              int format, int level) {
  // The layer named "missing" is answered with kNoLayer, which drives the script error checked in
  // the test.
  if (layer == "missing") return file_commands::LayerExportResult::kNoLayer;
  g_exports.push_back({std::string(layer), std::string(path), format, level});
  return file_commands::LayerExportResult::kOk;
}

TEST(FileCommandScripts, LayerExportsChooseFormatExtensionAndLevel) {
  const char* source = R"(*SYSTEM_START
FILE PATH="shots\\a" LAYER="bg" JPEG=1 QUALITY=150
FILE PATH="shots\\b.png" LAYER="bg" NUMBER=3
FILE PATH="shots\\c" LAYER="bg" BMP=1 WEBP=1 QUALITY=-5
FILE PATH="shots\\d" LAYER="bg" PNG=1 QUALITY=12
FILE PATH="shots\\e" LAYER="missing"
EXIT
)";
  g_exports.clear();
  // The exporter is installed only for this run and removed straight after it, before any
  // assertion can return early.
  file_commands::SetLayerExporter(RecordExport);
  e2e::GameRun run = RunWithFiles(source, {});
  file_commands::SetLayerExporter(nullptr);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  // The fifth export, of the missing layer, fails with this error, so only the first four calls
  // are recorded.
  EXPECT_EQ(run.ErrorId(), 101250);
  EXPECT_NE(run.ErrorText().find("missing"), std::string::npos) << run.ErrorText();
  ASSERT_EQ(g_exports.size(), 4u);
  // For a: JPEG=1 appends .jpg and selects format 2, and QUALITY=150 comes back as level 100.
  EXPECT_EQ(g_exports[0].path, "shots\\a.jpg");
  EXPECT_EQ(g_exports[0].format, 2);
  EXPECT_EQ(g_exports[0].level, 100);
  // For b: a path that already ends in .png keeps its name, NUMBER=3 becomes the layer suffix
  // ".3", and with no QUALITY the level is 5.
  EXPECT_EQ(g_exports[1].path, "shots\\b.png");
  EXPECT_EQ(g_exports[1].layer, "bg.3");
  EXPECT_EQ(g_exports[1].level, 5);
  // For c: with both BMP=1 and WEBP=1 the .webp extension is chosen, and QUALITY=-5 comes back as
  // level 0.
  EXPECT_EQ(g_exports[2].path, "shots\\c.webp");
  EXPECT_EQ(g_exports[2].level, 0);
  // For d: PNG with QUALITY=12 gives level 9.
  EXPECT_EQ(g_exports[3].level, 9);
}

TEST(FileCommandScripts, PackedFilesExistButHaveNoSizeOnDisk) {
  const char* source = R"(global int exists
global int size
global str line[4]
*SYSTEM_START
FILELIST FILE="data\\packed.txt" EXIST=1 VAR=exists
FILELIST FILE="data\\packed.txt" SIZE=1 VAR=size
FILEREAD NAME="data\\packed.txt" VAR=line
EXIT
)";
  std::vector<uint8_t> pack;
  std::string error;
  std::string text = "x,y";
  // The pack is built in memory with a single entry and written into the game folder as data.qpf.
  // The pack-loading hook then indexes it at start-up.
  ASSERT_TRUE(
      pack::WritePack({{"data\\packed.txt", {text.begin(), text.end()}, 0}}, {}, &pack, &error));
  std::string bytes(pack.begin(), pack.end());
  e2e::GameRun run = RunWithFiles(source, {{"data.qpf", bytes}});
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1000"), 1);
  // The file exists only inside the pack, so its size on disk is 0 even though it exists and can
  // be read.
  EXPECT_EQ(run.Var("1001"), 0);
  EXPECT_EQ(run.Var("1002"), json({"x", "y", "", ""}));
}

}  // namespace
}  // namespace corvane::resource::testing
