/*
 * Builds and uses the repair record: the low 16 bits of CRC32 per 1024-byte block plus one XOR
 * parity block. CheckAndRepair first compares the MurmurHash2 checksum and only then reads the
 * record in order from its source. It rewrites bytes in the blocks whose check fails and accepts
 * the data when the checksum matches again. BuildRepairRecord writes the same layout that
 * CheckAndRepair reads.
 */
#include "resource/pack_integrity.h"

#include <cstring>

#include "base/bytes.h"
#include "base/crc32.h"
#include "base/murmur_hash.h"
#include "runtime/diag.h"

namespace corvane::resource {
namespace {

// Rounds up: 2500 bytes give 3 blocks, and 0 bytes give 0.
size_t BlockCount(size_t length) {
  return (length + kRepairBlockSize - 1) / kRepairBlockSize;
}

uint16_t BlockCheck(const uint8_t* data, size_t length, size_t block) {
  size_t start = block * kRepairBlockSize;
  // The last block may be shorter: with 2500 bytes, block 2 covers 452 bytes.
  size_t size = length - start < kRepairBlockSize ? length - start : kRepairBlockSize;
  return static_cast<uint16_t>(Crc32(data + start, size) & 0xFFFF);
}

// XOR of byte i of every block; bytes past the end of the data do not contribute.
void ComputeParity(const uint8_t* data, size_t length, uint8_t* parity) {
  std::memset(parity, 0, kRepairBlockSize);
  for (size_t pos = 0; pos < length; ++pos) parity[pos % kRepairBlockSize] ^= data[pos];
}

void TraceWithName(const char* utf8_format, std::string_view name) {
  std::string format = Sjis(utf8_format);
  std::string text(name);
  Trace(format.c_str(), text.c_str());
}

}  // namespace

bool MemoryRepairRecordSource::Read(void* dst, size_t size) {
  // Written as a subtraction so pos_ + size cannot overflow.
  if (size > size_ - pos_) return false;
  std::memcpy(dst, data_ + pos_, size);
  pos_ += size;
  return true;
}

int CheckAndRepair(RepairRecordSource& source, uint8_t* data, size_t length, uint32_t checksum,
                   std::string_view name) {
  if (MurmurHash2(data, length) == checksum) return 0;
  uint8_t head[8];
  if (!source.Read(head, 4)) return -1;
  uint32_t parity_size = LoadU32(head);
  // A record with parity size 0, the one built without parity, is rejected here.
  if (parity_size != kRepairBlockSize) return -1;
  if (!source.Read(head + 4, 4)) return -1;
  uint32_t block_count = LoadU32(head + 4);
  if (block_count != BlockCount(length)) return -1;
  std::vector<uint8_t> checks(size_t{block_count} * 2);
  std::vector<uint8_t> stored_parity(kRepairBlockSize);
  if (!source.Read(checks.data(), checks.size())) return -1;
  if (!source.Read(stored_parity.data(), stored_parity.size())) return -1;
  TraceWithName("[%s] ファイルに破損が見つかりました。修復を試みます。", name);

  std::vector<uint8_t> current(kRepairBlockSize);
  // Parity of the damaged data, computed once before any byte is rewritten.
  ComputeParity(data, length, current.data());
  for (size_t j = 0; j < block_count; ++j) {
    if (BlockCheck(data, length, j) == LoadU16(&checks[j * 2])) continue;
    size_t start = j * kRepairBlockSize;
    // Each offset where the parities differ is rebuilt as the stored parity XOR the bytes at that
    // offset in every other block. Only the final checksum decides whether the result is kept.
    for (size_t i = 0; i < kRepairBlockSize && start + i < length; ++i) {
      if (current[i] == stored_parity[i]) continue;
      uint8_t value = stored_parity[i];
      for (size_t other = i; other < length; other += kRepairBlockSize) {
        if (other != start + i) value ^= data[other];
      }
      data[start + i] = value;
    }
  }
  if (MurmurHash2(data, length) != checksum) return -1;
  TraceWithName("[%s] ファイルの修復に成功しました。", name);
  return 1;
}

std::vector<uint8_t> BuildRepairRecord(const uint8_t* data, size_t length, bool with_parity) {
  // Without parity the record is 8 zero bytes: parity size 0 and block count 0.
  std::vector<uint8_t> record(8, 0);
  if (!with_parity) return record;
  size_t blocks = BlockCount(length);
  record.resize(8 + blocks * 2 + kRepairBlockSize);
  StoreU32(&record[0], kRepairBlockSize);
  StoreU32(&record[4], static_cast<uint32_t>(blocks));
  for (size_t j = 0; j < blocks; ++j) StoreU16(&record[8 + j * 2], BlockCheck(data, length, j));
  ComputeParity(data, length, &record[8 + blocks * 2]);
  return record;
}

}  // namespace corvane::resource
