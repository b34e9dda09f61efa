// corvane-pack: builds, lists, extracts and checks ".qpf" packs, appends a pack to the runtime
// executable, and converts pictures to the engine's image format. Exit status: 0 success, 1 failure
// (verify: an entry beyond repair), 2 a bad command line.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>

#include "pack/engine_image_tool.h"
#include "pack/frame_set_tool.h"
#include "pack/pack_builder.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"

namespace pk = corvane::resource::pack;
namespace pt = corvane::packtool;

namespace {

// Prints the reason on stderr with the tool's prefix and yields exit status 1, so each command can
// end with return Fail(...).
int Fail(const std::string& error) {
  std::fprintf(stderr, "corvane-pack: %s\n", error.c_str());
  return 1;
}

// Names an entry's compression byte for the listing; any value other than stored or zlib prints as
// "?" rather than failing.
const char* CompressionName(uint8_t c) {
  return c == pk::kStored ? "stored" : c == pk::kZlib ? "zlib" : "?";
}

// Prints a header line and one row per index entry: uncompressed size, stored size, compression,
// type, and the name converted lossily from code page 932, so undecodable bytes still print. Only
// the index is read; entry data is not checked here.
int List(const std::string& path) {
  std::vector<uint8_t> pack;
  if (!pt::ReadFile(path, &pack)) return Fail("cannot read " + path);
  pk::PackHeader header;
  std::vector<pt::EntryInfo> entries;
  std::string error;
  if (!pt::ReadPackIndex(pack, &header, &entries, &error)) return Fail(error);
  std::printf("version %d, %u entries\n", header.version, header.entry_count);
  for (const auto& e : entries) {
    const auto& d = e.entry.descriptor;
    std::printf("%10u %10u %-6s type %2u  %s\n", d.uncompressed_size, d.stored_size,
                CompressionName(d.compression), e.entry.type,
                corvane::platform::Cp932ToUtf8Lossy(e.entry.name).c_str());
  }
  return 0;
}

}  // namespace

// "update1.qpf" to "update9.qpf" in any letter case: packs whose names may repeat.
static bool IsUpdatePackName(const std::string& path) {
  // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so a bare name is taken
  // whole; "packs/Update3.QPF" becomes "update3.qpf", eleven characters, and matches.
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.size() == 11 && name.compare(0, 6, "update") == 0 && name[6] >= '1' &&
         name[6] <= '9' && name.compare(7, 4, ".qpf") == 0;
}

int main(int argc, char** argv) {
  CLI::App app{"Builds and checks Corvane .qpf packs"};
  // Exactly one subcommand must be given; otherwise parsing throws and the command ends below with
  // status 2.
  app.require_subcommand(1);

  // These strings are shared by several subcommands, which works because only one subcommand runs
  // per call.
  std::string pack_path, folder, runtime, out;
  bool store = false, no_repair = false;

  auto* create = app.add_subcommand("create", "pack every file under FOLDER");
  create->add_flag("--store", store, "never compress");
  create->add_flag("--no-repair", no_repair, "write no repair records");
  create->add_option("PACK", pack_path, "pack to write (.qpf)")->required();
  create->add_option("FOLDER", folder, "folder to pack")->required();

  auto* list = app.add_subcommand("list", "list the entries of a pack");
  list->add_option("PACK", pack_path)->required();

  auto* extract = app.add_subcommand("extract", "write every entry under FOLDER");
  extract->add_option("PACK", pack_path)->required();
  extract->add_option("FOLDER", folder)->required();

  auto* verify = app.add_subcommand("verify", "check every checksum and report repairs");
  verify->add_option("PACK", pack_path)->required();

  auto* append = app.add_subcommand("append", "write a runtime executable carrying the pack");
  append->add_option("RUNTIME", runtime)->required();
  append->add_option("PACK", pack_path)->required();
  append->add_option("OUT", out)->required();

  uint32_t method = 1;
  auto* qcg = app.add_subcommand("qcg", "convert a PNG, JPEG, BMP or WebP picture to a .qcg");
  qcg->add_option("--method", method, "0 none, 1 zlib (default), 2 snappy, 3 WebP lossless")
      ->check(CLI::Range(0, 3));
  // The picture path is stored in folder, the variable the other commands use for a folder.
  qcg->add_option("IN", folder, "picture to convert")->required();
  qcg->add_option("OUT", out, "engine image to write; name it IN's name plus .qcg to pack it")
      ->required();

  std::vector<std::string> frames;
  corvane::packtool::FrameSetOptions frame_options;
  auto* frameset = app.add_subcommand("frameset", "build a frame-set file, one frame per picture");
  frameset->add_option("--quality", frame_options.quality, "JPEG quality, 1..100 (default 90)")
      ->check(CLI::Range(1, 100));
  frameset->add_option("--value-a", frame_options.values[0], "header value A");
  frameset->add_option("--value-b", frame_options.values[1], "header value B");
  frameset->add_option("--value-c", frame_options.values[2], "header value C");
  frameset->add_flag("--alpha", frame_options.force_alpha, "give every frame an alpha mask");
  frameset->add_option("OUT", out, "frame-set file to write")->required();
  frameset->add_option("FRAME", frames, "pictures (.png, .jpg, .bmp, .webp), in frame order")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;  // help and version end well; a bad command line with 2
  }

  std::string error;
  if (*create) {
    pk::PackWriteOptions options;
    options.compress = !store;
    options.repair = !no_repair;
    if (!pt::CreatePack(folder, pack_path, options, &error)) return Fail(error);
    return 0;
  }
  if (*list) return List(pack_path);
  if (*extract) {
    std::vector<uint8_t> pack;
    if (!pt::ReadFile(pack_path, &pack)) return Fail("cannot read " + pack_path);
    if (!pt::ExtractPack(pack, folder, &error)) return Fail(error);
    return 0;
  }
  if (*verify) {
    std::vector<uint8_t> pack;
    if (!pt::ReadFile(pack_path, &pack)) return Fail("cannot read " + pack_path);
    std::vector<std::string> report;
    // The pack's file name alone decides whether repeated entry names are allowed.
    bool ok = pt::VerifyPack(pack, &report, &error, IsUpdatePackName(pack_path));
    for (const auto& line : report) std::printf("%s\n", line.c_str());
    // error is set only when the pack cannot be read at all. A readable pack with damaged entries
    // returns 1 with no message, since the report lines already say why.
    if (!error.empty()) return Fail(error);
    return ok ? 0 : 1;
  }
  if (*qcg) {
    // The decoders report through the platform's dialogs; the command says why in its own words.
    corvane::platform::HeadlessPlatform quiet(
        corvane::platform::HeadlessPlatform::Settings{.quiet = true});
    corvane::platform::Install(&quiet);
    bool ok = pt::ConvertFileToEngineImage(folder, out, method, &error);
    // Uninstalled before quiet goes out of scope, so no pointer to the destroyed object stays
    // installed; this runs whether the conversion succeeded or not.
    corvane::platform::Install(nullptr);
    return ok ? 0 : Fail(error);
  }
  if (*frameset) {
    // Quieted like qcg, because BuildFrameSetFile decodes through the same image loader.
    corvane::platform::HeadlessPlatform quiet(
        corvane::platform::HeadlessPlatform::Settings{.quiet = true});
    corvane::platform::Install(&quiet);
    bool ok = corvane::packtool::BuildFrameSetFile(frames, out, frame_options, &error);
    corvane::platform::Install(nullptr);
    return ok ? 0 : Fail(error);
  }
  if (*append) {
    if (!pt::AppendPack(runtime, pack_path, out, &error)) return Fail(error);
    return 0;
  }
  // Reached only if none of the branches above matched; treated as a command-line error.
  return 2;
}
