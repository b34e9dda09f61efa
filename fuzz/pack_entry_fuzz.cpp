// Fuzzes the pack entry reader: the input's first 21 bytes are an entry descriptor (compression,
// sizes, data position, checksum) and the rest is the pack's data area. A one-entry pack is built
// around them, and the runtime finds and reads the entry: bounds checks, the damage check and
// parity repair, and inflate all run on outside data. The checksum and repair code also run on
// the data area directly.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "fuzz_scratch.h"
#include "platform/headless/headless_platform.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/pack_format.h"
#include "resource/pack_index.h"
#include "resource/pack_integrity.h"
#include "runtime/error_report.h"

namespace {

namespace pk = corvane::resource::pack;

constexpr const char* kName = "qvbin\\entry.bin";

const std::string& ScratchFolder() {
  return corvane::fuzz::ScratchFolder("pack_entry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  if (size < pk::kDescriptorSize) return 0;
  const uint8_t* descriptor = data;
  const uint8_t* body = data + pk::kDescriptorSize;
  size_t body_size = size - pk::kDescriptorSize;

  // The repair code over the body as stored bytes followed by a record.
  size_t split = body_size / 2;
  std::vector<uint8_t> stored(body, body + split);
  resource::MemoryRepairRecordSource source(body + split, body_size - split);
  resource::CheckAndRepair(source, stored.data(), stored.size(), LoadU32(descriptor + 17), "entry");

  // A pack: header, one index entry with the fuzzer's descriptor, then the data area.
  size_t name_length = std::strlen(kName);
  size_t index_size = pk::kEntryFixedSize + name_length;
  std::vector<uint8_t> pack(pk::kHeaderSize + index_size);
  std::memcpy(pack.data(), "QPF\0", 4);
  StoreU32(&pack[4], pk::kCurrentVersion);
  StoreU32(&pack[8], 1);
  StoreU32(&pack[12], static_cast<uint32_t>(index_size));
  uint8_t* entry = &pack[pk::kHeaderSize];
  StoreU32(entry, MurmurHash2(kName, name_length));
  entry[4] = pk::EncodeNameLength(name_length);
  pk::ScrambleName(kName, entry + 5);
  entry[5 + name_length] = 0;
  std::memcpy(entry + 6 + name_length, descriptor, pk::kDescriptorSize);
  pack.insert(pack.end(), body, body + body_size);

  const std::string& folder = ScratchFolder();
  {
    std::ofstream out(folder + "/data.qpf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pack.data()),
              static_cast<std::streamsize>(pack.size()));
  }
  resource::ResetPacks();
  fuzz::ForgetReports();
  resource::SetGameFolder(folder);
  if (resource::LoadPackIndex() != 0) __builtin_trap();  // the index itself is well formed
  resource::FileRequest request;
  if (resource::FindFile(&request, kName, true) != 2) __builtin_trap();
  int rc = resource::ReadFoundFile(&request, kName);
  if (rc == 0 && !request.data) __builtin_trap();
  if (rc != 0 && !runtime::AnyErrorReported()) __builtin_trap();  // every failure says why
  return 0;
}
