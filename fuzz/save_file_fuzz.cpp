// A save file (or memory slot) from any bytes: every block lookup, unpacking, payload parse,
// group walk and archive restore a load makes, and the append and merge a save makes over it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "save/save_format.h"

namespace {

using namespace corvane::save;

// Reading every byte the parsers hand out shows an out-of-bounds read to the sanitizers.
volatile uint8_t g_sink = 0;

void ParsePayload(const Bytes& payload) {
  for (uint8_t type = 0; type <= 3; ++type) {
    SavedVariable saved;
    if (ParseVariablePayload(payload.data(), payload.size(), type, &saved) == PayloadCheck::kOk) {
      // The data lies inside the payload: reading all of it must be safe.
      uint8_t sum = 0;
      for (uint32_t i = 0; i < saved.data_size; ++i) sum ^= saved.data[i];
      g_sink = sum;
    }
  }
  SavedLayer layer;
  if (ParseLayerPayload(payload.data(), payload.size(), &layer) == LayerCheck::kOk) {
    uint8_t sum = 0;
    const size_t n = size_t(layer.width) * 4 * size_t(layer.height);
    for (size_t i = 0; i < n; ++i) sum ^= layer.pixels[i];
    g_sink = sum;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int dno : {1, 2, 3, 1023, kArchiveDno}) {
    FoundBlock found;
    if (FindBlock(data, size, dno, &found) != BlockLookup::kOk) continue;
    if (dno == kArchiveDno) {
      SlotContents slots(kSlotCount);
      UnpackArchive(found.block, found.size, &slots);
      continue;
    }
    Bytes payload;
    if (UnpackBlockPayload(found, &payload) != UnpackResult::kOk) continue;
    ParsePayload(payload);
    if (found.header.kind == uint8_t(BlockKind::kGroup)) {
      size_t at = 0;
      FoundBlock sub;
      while (NextSubBlock(payload.data(), payload.size(), &at, found.header.unpacked, &sub) ==
             SubBlockCheck::kOk) {
        Bytes variable;
        if (UnpackBlockPayload(sub, &variable) == UnpackResult::kOk) ParsePayload(variable);
      }
    }
  }
  // Saving over the bytes: a merge checks every block first, an append keeps them as they are.
  const Bytes file(data, data + size);
  if (CheckContainer(file.data(), file.size()) == ContainerCheck::kOk) {
    PendingBlocks pending(kMaxDno + 1);
    pending[1] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes merged;
    int64_t bad = 0;
    if (AnyPendingInTable(file, pending)) {
      MergeIntoContainer(file, pending, &merged, &bad);
    } else {
      merged = AppendToContainer(file, pending);
    }
  }
  return 0;
}
