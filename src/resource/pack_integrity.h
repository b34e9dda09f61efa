// The damage check and repair of pack entries. Every entry carries a MurmurHash2 checksum of its
// stored bytes and, after them, a repair record: a 16-bit CRC per 1 KB block and one XOR parity
// block, as in single-parity RAID. A mismatch rebuilds the blocks whose CRC fails from the
// parity and the other blocks, and the data is accepted when the checksum then matches.
//
//   repair record: parity size u32 (0 or 1024) | block count N u32 | N x u16 block checks |
//                  parity bytes (parity size)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::resource {

constexpr size_t kRepairBlockSize = 1024;

// Reads the repair record, which starts right after the stored bytes, in order.
class RepairRecordSource {
 public:
  virtual ~RepairRecordSource() = default;
  // False when fewer than size bytes are left.
  virtual bool Read(void* dst, size_t size) = 0;
};

// A repair record read from memory (the pack builder's verify, tests, fuzzing).
class MemoryRepairRecordSource : public RepairRecordSource {
 public:
  MemoryRepairRecordSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(void* dst, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// 0: the checksum matches at once (nothing is read from source); 1: it matches after repair;
// -1: no usable repair record, or the repair did not restore the checksum. data is repaired in
// place. A record whose parity size is not 0 or 1024, or whose block count does not fit the
// length, is unusable.
int CheckAndRepair(RepairRecordSource& source, uint8_t* data, size_t length, uint32_t checksum,
                   std::string_view name);

// The repair record for data; with parity off, the record that says "no repair data".
std::vector<uint8_t> BuildRepairRecord(const uint8_t* data, size_t length, bool with_parity);

}  // namespace corvane::resource
