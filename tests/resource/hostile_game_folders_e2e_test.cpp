// Game folders built to reach past themselves or to stall the runtime: links out of the folder
// for every file command and for the start-up write probe, a FIFO named like a pack, packs whose
// entries share one stored hash, and an entry that claims more than the memory budget. Each run
// must leave the folder beside the game unchanged, end on its own, and report the expected error.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "e2e/e2e_support.h"
#include "engine/engine_hooks.h"
#include "resource/memory_cache.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"

namespace corvane::resource::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ProcessStarts = std::vector<platform::HeadlessPlatform::ProcessStart>;

// Creates the parent folders first, so plants can write deep paths in one call. The stream is a
// temporary and closes at the end of the statement, so the bytes are on disk before anything reads
// them.
void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Builds pack bytes with the real writer. A writer failure marks the test failed and prints its
// error, but the bytes gathered so far are still returned.
std::string Pack(const std::vector<pack::PackInput>& files) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pack::WritePack(files, {}, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// Gives every index entry of a pack the same stored hash, as a crafted pack could.
std::string WithOneHash(std::string pack_bytes, uint32_t hash) {
  // Edits the copy passed by value in place and returns it, so the caller's pack bytes are left
  // alone.
  auto* data = reinterpret_cast<uint8_t*>(pack_bytes.data());
  pack::PackHeader header;
  // The header gives the index size and entry count, and the index starts right after kHeaderSize
  // bytes.
  EXPECT_TRUE(pack::ParseHeader(data, &header));
  uint8_t* index = data + pack::kHeaderSize;
  pack::WalkIndex(index, header.index_size, header.entry_count, [&](const pack::IndexEntry& e) {
    // Writes the hash low byte first into the four bytes at the entry's offset within the index.
    // For example, hash 7 becomes 07 00 00 00.
    for (int i = 0; i < 4; ++i) index[e.offset + i] = uint8_t(hash >> (8 * i));
    return true;
  });
  return pack_bytes;
}

// Every file and folder below path (links not followed) with its contents or link target.
std::map<std::string, std::string> Snapshot(const fs::path& path) {
  // Keyed by the path relative to the root, so two snapshots compare equal regardless of the order
  // the walk visits entries.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(path)) {
    const std::string name = fs::relative(e.path(), path).string();
    // The link test must come before the folder test, because is_directory follows links. A link
    // to a folder is recorded by its target instead of as a folder, so a retargeted link shows up
    // as a change.
    if (e.is_symlink()) {
      out[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[name] = "<folder>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      out[name] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
  }
  return out;
}

// Everything a case may check after the run: the run result and dump, both folders, the processes
// the headless platform was asked to start, and the memory cache count.
struct HostileRun {
  e2e::GameRun run;
  fs::path game, outside;
  ProcessStarts starts;
  int cached = 0;  // files in the memory cache after the run
};

using Plant = std::function<void(const fs::path& game, const fs::path& outside)>;

// Assembles the script, lets plant build the hostile parts, and runs the game headless. The
// folder "outside" beside the game holds a secret, a program and a picture to aim at.
HostileRun RunHostile(const std::string& source, const Plant& plant) {
  // Builds the outside folder, assembles the script, plants, snapshots the outside folder, runs
  // the game, then compares the snapshot again.
  HostileRun h;
  h.game = e2e::FreshGameDirForThisTest();
  // A sibling named after the game folder plus "-outside", so it never lies below the game folder.
  h.outside = h.game.string() + "-outside";
  // Clears what an earlier run left, so the snapshot starts from the three files written next.
  fs::remove_all(h.outside);
  WriteFile(h.outside / "secret.txt", "secret,words");
  WriteFile(h.outside / "run.sh", "#!/bin/sh\n");
  // Makes the script runnable, so a start that did get through would have a real program to run.
  fs::permissions(h.outside / "run.sh", fs::perms::owner_all);
  WriteFile(h.outside / "pic.png", "png bytes");
  h.run.assembled =
      corvane::testing::AssembleProject(source, h.game.string(), &h.run.assembler_error);
  // On a failed assembly nothing is planted or run; the caller asserts on assembled and prints the
  // error.
  if (!h.run.assembled) return h;
  plant(h.game, h.outside);
  // Taken after planting, so the comparison at the end shows only what the run itself did.
  const std::map<std::string, std::string> before = Snapshot(h.outside);
  // The memory cache and engine state are global and would otherwise carry over from the previous
  // case.
  ClearMemoryCache();
  e2e::ResetEngineState();
  {
    // The headless platform lives only in this block; its process starts and the dump are copied
    // out before it goes.
    corvane::testing::QuietHeadless headless;
    engine::RunOptions options;
    options.game_folder = h.game.string();
    options.take_instance_locks = false;
    // Caps the run at 30 frames.
    options.max_frames = 30;
    h.run.result = engine::RunProgram(headless, options);
    h.run.dump = json::parse(vm::VariableDumpJson());
    h.starts = headless.process_starts();
  }
  // Counted before the clear below erases the cache.
  for (int group = 0; group < kCacheGroups; ++group) h.cached += MemoryCacheCount(group);
  ClearMemoryCache();
  EXPECT_EQ(Snapshot(h.outside), before) << "the folder beside the game changed";
  return h;
}

// Creates the link's parent folders. create_symlink fails if something already sits at the link
// path.
void Link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
}

// One hostile folder: the script, what to plant, and the expected error id and run end. check is
// optional extra verification and may be null.
struct FolderCase {
  const char* what;
  const char* script;  // after "*SYSTEM_START"
  Plant plant;
  int error;  // the error the run reports, 0 for none
  std::function<void(const HostileRun&)> check;
  engine::RunEnd end = engine::RunEnd::kNormal;  // how the run ends
};

// The checks read these by id in declaration order: fields is 1000, count 1001, exists 1002, size
// 1003. Their starting values, four empty strings and -1, are what an untouched variable shows.
const char kDeclarations[] = R"(global str fields[4]
global int count = -1
global int exists = -1
global int size = -1
global str program = "unchanged"
)";

TEST(HostileGameFolders, LinksOutOfTheFolderAndStallingFilesAreRefused) {
  // Links to a single file outside. link_folder below links the whole outside folder as data/out,
  // so any path through it resolves outside.
  const auto link_secret = [](const fs::path& g, const fs::path& o) {
    Link(o / "secret.txt", g / "data/leak.csv");
  };
  const auto link_folder = [](const fs::path& g, const fs::path& o) { Link(o, g / "data/out"); };
  const auto vars_untouched = [](const HostileRun& h) {
    EXPECT_EQ(h.run.Var("1000"), json({"", "", "", ""}));
  };
  // Reads through a link report 104060, the same id lookup_test sees for a name that is not found
  // at all.
  const FolderCase cases[] = {
      {"FILEREAD through a linked file", "FILEREAD NAME=\"data\\\\leak.csv\" VAR=fields",
       link_secret, 104060, vars_untouched},
      {"FILEREAD through a linked folder", "FILEREAD NAME=\"data\\\\out\\\\secret.txt\" VAR=fields",
       link_folder, 104060, vars_untouched},
      {"FILEINFO through a linked file", "FILEINFO NAME=\"data\\\\leak.csv\" VAR=count",
       link_secret, 104060, [](const HostileRun& h) { EXPECT_EQ(h.run.Var("1001"), -1); }},
      {"FILECACHE through a linked file", "FILECACHE NAME=\"data\\\\leak.csv\" VAR=fields",
       link_secret, 104060, vars_untouched},
      {"FILELIST existence and size through links",
       "FILELIST FILE=\"data\\\\leak.csv\" EXIST=1 VAR=exists\n"
       "FILELIST FILE=\"data\\\\out\\\\secret.txt\" SIZE=1 VAR=size\n"
       "FILELIST FOLDER=\"data\\\\out\" EXIST=1 VAR=count",
       [&](const fs::path& g, const fs::path& o) {
         link_secret(g, o);
         link_folder(g, o);
       },
       0,
       [](const HostileRun& h) {
         // Existence and size through the links come back 0, as for files that are absent.
         EXPECT_EQ(h.run.Var("1002"), 0);
         EXPECT_EQ(h.run.Var("1003"), 0);
         EXPECT_EQ(h.run.Var("1001"), 0);
       }},
      {"FILE copies a linked file into the game",
       "FILE PATH=\"data\\\\leak.csv\" DEST=\"data\\\\copy.txt\" COPY=1", link_secret, 0,
       [](const HostileRun& h) { EXPECT_FALSE(fs::exists(h.game / "data/copy.txt")); }},
      {"FILE copies into a linked folder",
       "FILE PATH=\"data\\\\mine.txt\" DEST=\"data\\\\out\\\\secret.txt\" COPY=1\n"
       "FILE PATH=\"data\\\\mine.txt\" DEST=\"data\\\\out\\\\new.txt\" COPY=1",
       [&](const fs::path& g, const fs::path& o) {
         // If a copy followed the link, secret.txt would get this text and the snapshot comparison
         // would fail.
         WriteFile(g / "data/mine.txt", "overwritten");
         link_folder(g, o);
       },
       0, nullptr},
      {"FILE copies over a linked file and a dangling link",
       "FILE PATH=\"data\\\\mine.txt\" DEST=\"data\\\\leak.csv\" COPY=1\n"
       "FILE PATH=\"data\\\\mine.txt\" DEST=\"data\\\\dangling.txt\" COPY=1",
       [&](const fs::path& g, const fs::path& o) {
         WriteFile(g / "data/mine.txt", "overwritten");
         link_secret(g, o);
         // The link points at a file that does not exist, so a copy writing through it would
         // create created.txt outside.
         Link(o / "created.txt", g / "data/dangling.txt");
       },
       0, nullptr},
      {"FILE deletes through a linked folder and a linked file",
       "FILE PATH=\"data\\\\out\\\\secret.txt\" DELETE=1\n"
       "FILE PATH=\"data\\\\leak.csv\" DELETE=1 FOLDER=\"data\\\\out\"",
       [&](const fs::path& g, const fs::path& o) {
         // The second command deletes a linked file and also names the linked folder. Any deletion
         // outside would show in the snapshot.
         link_secret(g, o);
         link_folder(g, o);
       },
       0, nullptr},
      {"FILE makes folders through a linked folder",
       "FILE FOLDER=\"data\\\\out\\\\made\\\\deeper\" MKDIR=1", link_folder, 0, nullptr},
      {"FILE caches a linked picture", "FILE PATH=\"cg\\\\leak\" CACHE=1",
       [](const fs::path& g, const fs::path& o) { Link(o / "pic.png", g / "cg/leak.png"); }, 0,
       [](const HostileRun& h) { EXPECT_EQ(h.cached, 0); }},
      {"FILE opens a linked program and one in a linked folder",
       "FILE PATH=\"tools\\\\run.sh\" OPEN=1\nFILE PATH=\"data\\\\out\\\\run.sh\" OPENWAIT=1",
       [&](const fs::path& g, const fs::path& o) {
         // An empty list of process starts proves neither the linked program nor the one reached
         // through the linked folder was launched.
         Link(o / "run.sh", g / "tools/run.sh");
         link_folder(g, o);
       },
       0, [](const HostileRun& h) { EXPECT_TRUE(h.starts.empty()); }},
      {"the write probe meets links under its names", "",
       [](const fs::path& g, const fs::path& o) {
         // The names the start-up write probe may use, one carrying this process id. Each is
         // linked to the secret, so a probe writing through any of them would change it.
         const std::vector<std::string> names = {
             ".corvane-write-test", ".corvane-write-test.tmp",
             ".corvane-write-test-" + std::to_string(getpid()) + "-0"};
         for (const std::string& name : names) {
           Link(o / "secret.txt", g / name);
         }
       },
       0, nullptr},
      {"a FIFO named like a pack", "FILEREAD NAME=\"data\\\\mine.txt\" VAR=fields",
       [](const fs::path& g, const fs::path&) {
         WriteFile(g / "data/mine.txt", "a,b");
         // Opening a FIFO for reading blocks until a writer appears. The run must still end, and
         // the ordinary FILEREAD must still fill fields.
         ASSERT_EQ(mkfifo((g / "stall.qpf").c_str(), 0600), 0);
         fs::create_directories(g / "pac");
         ASSERT_EQ(mkfifo((g / "pac/update1.qpf").c_str(), 0600), 0);
       },
       0,
       [](const HostileRun& h) {
         EXPECT_EQ(h.run.Var("1000"), json({"a", "b", "", ""}));
       }},
      {"entries of two packs sharing one stored hash",
       "FILELIST FILE=\"one.txt\" EXIST=1 VAR=exists\nFILEREAD NAME=\"data\\\\mine.txt\" "
       "VAR=fields",
       [](const fs::path& g, const fs::path&) {
         WriteFile(g / "data/mine.txt", "a,b");
         // Both packs store hash 7 for every entry, but the names differ, so this case starts up
         // and the run completes without an error.
         WriteFile(g / "a.qpf",
                   WithOneHash(Pack({{"one.txt", {'1', ',', 'x'}, 0}, {"two.txt", {'2'}, 0}}), 7));
         WriteFile(g / "b.qpf",
                   WithOneHash(Pack({{"three.txt", {'3', ',', '3', ',', '3'}, 0}}), 7));
       },
       0,
       [](const HostileRun& h) {
         // Indexed under the hash they carry, the entries are not found by their names' hashes.
         EXPECT_EQ(h.run.Var("1002"), 0);
         EXPECT_EQ(h.run.Var("1000"), json({"a", "b", "", ""}));
       }},
      {"the same name in two packs under one shared hash", "",
       [](const fs::path& g, const fs::path&) {
         // y.txt is in both packs under the same stored hash, which fails start-up with 104150
         // before the script runs.
         WriteFile(g / "a.qpf", WithOneHash(Pack({{"x.txt", {'1'}, 0}, {"y.txt", {'2'}, 0}}), 7));
         WriteFile(g / "b.qpf", WithOneHash(Pack({{"y.txt", {'3'}, 0}}), 7));
       },
       104150, nullptr, engine::RunEnd::kStartupFailed},
      {"an entry claiming more than the memory budget", "FILEINFO NAME=\"huge.txt\" VAR=count",
       [](const fs::path& g, const fs::path&) {
         // 2 MiB of zeros deflate to a few KiB, within zlib's ratio; the budget is 1 MiB.
         std::vector<uint8_t> zeros(2 << 20, 0);
         WriteFile(g / "big.qpf", Pack({{"huge.txt", zeros, 1}}));
         // Sets the memory budget to 1 MiB, half of what the entry claims, so FILEINFO reports
         // 104030 and count stays -1.
         WriteFile(g / "corvane.ini", "memory_budget_mb = 1\n");
       },
       104030, [](const HostileRun& h) { EXPECT_EQ(h.run.Var("1001"), -1); }},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each script is the shared declarations, the start label, the case's commands, then EXIT, so
    // every run ends after its commands.
    const std::string source =
        std::string(kDeclarations) + "*SYSTEM_START\n" + c.script + "\nEXIT\n";
    HostileRun h = RunHostile(source, c.plant);
    ASSERT_TRUE(h.run.assembled) << h.run.assembler_error;
    EXPECT_EQ(h.run.ErrorId(), c.error) << h.run.ErrorText();
    EXPECT_EQ(h.run.result.end, c.end);
    // Cases with no extra expectations leave check null.
    if (c.check) c.check(h);
  }
}

}  // namespace
}  // namespace corvane::resource::testing
