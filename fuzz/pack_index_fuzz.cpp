// Fuzzes the pack index: the input is a whole ".qpf" file. It is parsed in memory, then
// registered and indexed by the runtime from a scratch game folder, and every name the index
// holds is looked up and read. A malformed pack must fail with a message, never read past its
// buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_scratch.h"
#include "platform/headless/headless_platform.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"

namespace {

namespace pk = corvane::resource::pack;

const std::string& ScratchFolder() {
  return corvane::fuzz::ScratchFolder("pack_index");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  std::vector<std::string> names;
  if (size >= pk::kHeaderSize) {
    pk::PackHeader header;
    if (pk::ParseHeader(data, &header) && header.index_size <= size - pk::kHeaderSize) {
      pk::WalkIndex(data + pk::kHeaderSize, header.index_size, header.entry_count,
                    [&](const pk::IndexEntry& e) {
                      names.push_back(e.name);
                      return names.size() < 32;
                    });
    }
  }

  const std::string& folder = ScratchFolder();
  {
    std::ofstream out(folder + "/data.qpf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  resource::ResetPacks();
  fuzz::ForgetReports();
  resource::SetGameFolder(folder);
  if (resource::LoadPackIndex() == 0) {
    for (const auto& name : names) {
      resource::FileRequest request;
      if (resource::FindFile(&request, name, true) > 0) {
        resource::ReadFoundFile(&request, name);
      }
    }
  }
  return 0;
}
