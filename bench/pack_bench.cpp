// Speed of the pack path: name lookups in a global index of 199,999 entries (the most the index
// takes), and reading compressed entries through the finder and the reader, beside raw zlib
// inflate of the same stored bytes in the same run. A lookup binary-searches the sorted hashes,
// then opens the pack and reads the entry's name to check it; a read also opens the pack, reads
// the descriptor and the stored bytes, checks nothing more when inflate succeeds, and inflates.
// Loading the index of 199,999 entries that all carry one stored hash (a crafted pack) runs
// beside loading the same names with their own hashes: the duplicate check must stay about
// linear however the hashes fall (well under a second for the shared-hash pack).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "resource/codecs/zlib_codec.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"

namespace {

namespace fs = std::filesystem;
namespace pk = corvane::resource::pack;
using namespace corvane::resource;

constexpr int kEntries = kMaxPackEntries - 1;
constexpr size_t kLargeSize = 256 * 1024;

std::string EntryName(int i) {
  return "cg\\event\\ev" + std::to_string(i) + ".png";
}

// Text-like bytes that deflate about 4:1, like scripts and uncompressed images.
std::vector<uint8_t> LargeFile() {
  std::vector<uint8_t> data(kLargeSize);
  uint32_t x = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1103515245 + 12345;
    data[i] = static_cast<uint8_t>("abcdefgh ,.\n"[(x >> 16) % 12]);
  }
  return data;
}

struct Fixture {
  std::vector<uint8_t> stored;  // the large entry's zlib stream
  Fixture() {
    static corvane::platform::HeadlessPlatform platform(
        corvane::platform::HeadlessPlatform::Settings{.quiet = true});
    corvane::platform::Install(&platform);
    fs::path folder = fs::path(CORVANE_BENCH_WORK_DIR) / "pack";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<pk::PackInput> files;
    files.reserve(kEntries);
    for (int i = 0; i < kEntries - 1; ++i) {
      std::string text = "entry " + std::to_string(i);
      files.push_back({EntryName(i), {text.begin(), text.end()}, 2});
    }
    files.push_back({"large.bin", LargeFile(), 0});
    pk::PackWriteOptions options;
    options.repair = false;  // keeps the pack small; repair records are read only on damage
    std::vector<uint8_t> pack;
    std::string error;
    if (!pk::WritePack(files, options, &pack, &error)) std::abort();
    std::ofstream(folder / "data.qpf", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()),
               static_cast<std::streamsize>(pack.size()));
    SetGameFolder(folder.string());
    if (LoadPackIndex() != 0 || PackEntryCount() != kEntries) std::abort();

    // The large entry's stored bytes, for the raw inflate baseline.
    std::vector<uint8_t> out(ZlibDeflateBound(kLargeSize));
    uint32_t size = static_cast<uint32_t>(out.size());
    std::vector<uint8_t> large = LargeFile();
    ZlibDeflate(out.data(), &size, large.data(), kLargeSize, 9);
    out.resize(size);
    stored = std::move(out);
  }
};

Fixture& F() {
  static Fixture fixture;
  return fixture;
}

void BM_PackLookup(benchmark::State& state) {
  F();
  std::vector<std::string> names;
  for (int i = 0; i < 1024; ++i) names.push_back(EntryName((i * 7919) % (kEntries - 1)));
  size_t i = 0;
  for (auto _ : state) {
    FileRequest request;
    int rc = FindFile(&request, names[i++ & 1023], true);
    if (rc != 2) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(request.entry_descriptor_pos);
  }
}
BENCHMARK(BM_PackLookup);

void BM_PackLookupMissing(benchmark::State& state) {
  F();
  for (auto _ : state) {
    FileRequest request;
    benchmark::DoNotOptimize(FindFile(&request, "cg\\event\\missing.png", true));
  }
}
BENCHMARK(BM_PackLookupMissing);

void BM_PackReadCompressed(benchmark::State& state) {
  F();
  for (auto _ : state) {
    FileRequest request;
    if (FindFile(&request, "large.bin", false) != 2 || ReadFoundFile(&request, "large.bin") != 0) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(request.data.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeSize);
}
BENCHMARK(BM_PackReadCompressed);

// Writes a pack of kEntries small entries to folder/data.qpf; with shared_hash, every index entry
// then gets the same stored hash.
void WriteIndexPack(const fs::path& folder, bool shared_hash) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<pk::PackInput> files;
  files.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) files.push_back({EntryName(i), {'x'}, 2});
  pk::PackWriteOptions options;
  options.repair = false;
  std::vector<uint8_t> pack;
  std::string error;
  if (!pk::WritePack(files, options, &pack, &error)) std::abort();
  if (shared_hash) {
    pk::PackHeader header;
    if (!pk::ParseHeader(pack.data(), &header)) std::abort();
    uint8_t* index = pack.data() + pk::kHeaderSize;
    pk::WalkIndex(index, header.index_size, header.entry_count, [&](const pk::IndexEntry& e) {
      const uint8_t hash[4] = {0x78, 0x56, 0x34, 0x12};
      std::copy(hash, hash + 4, index + e.offset);
      return true;
    });
  }
  std::ofstream(folder / "data.qpf", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
}

void LoadIndexOf(benchmark::State& state, bool shared_hash) {
  F();  // installs the platform
  const fs::path folder =
      fs::path(CORVANE_BENCH_WORK_DIR) / (shared_hash ? "shared-hash" : "own-hash");
  WriteIndexPack(folder, shared_hash);
  SetGameFolder(folder.string());
  for (auto _ : state) {
    ResetPacks();
    if (LoadPackIndex() != 0 || PackEntryCount() != kEntries) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
  // The other benchmarks read the fixture's pack.
  ResetPacks();
  SetGameFolder((fs::path(CORVANE_BENCH_WORK_DIR) / "pack").string());
  if (LoadPackIndex() != 0) std::abort();
}

void BM_PackIndexOwnHashes(benchmark::State& state) {
  LoadIndexOf(state, false);
}
BENCHMARK(BM_PackIndexOwnHashes)->Unit(benchmark::kMillisecond);

void BM_PackIndexSharedHash(benchmark::State& state) {
  LoadIndexOf(state, true);
}
BENCHMARK(BM_PackIndexSharedHash)->Unit(benchmark::kMillisecond);

void BM_RawInflate(benchmark::State& state) {
  const std::vector<uint8_t>& stored = F().stored;
  for (auto _ : state) {
    std::vector<uint8_t> out(kLargeSize);
    uint32_t size = kLargeSize;
    if (ZlibInflate(out.data(), &size, stored.data(), static_cast<uint32_t>(stored.size())) != 0) {
      state.SkipWithError("inflate failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeSize);
}
BENCHMARK(BM_RawInflate);

}  // namespace

BENCHMARK_MAIN();
