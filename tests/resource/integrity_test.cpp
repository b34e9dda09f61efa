// The checksum and parity repair of pack entries, on records built by the writer.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "resource/pack_integrity.h"

namespace corvane::resource {
namespace {

// i * 31 + (i >> 8) gives bytes that change with the block as well as the position. For example, i
// = 256 gives 7937, stored as 1.
std::vector<uint8_t> Data(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  return data;
}

// A source that fails the test when read: intact data must not touch the repair record.
class UnreadableSource : public RepairRecordSource {
 public:
  // Fails the test and then reports the read as failed.
  bool Read(void*, size_t) override {
    ADD_FAILURE() << "repair record read for intact data";
    return false;
  }
};

// With a matching checksum, CheckAndRepair returns 0 without reading the record.
TEST(IntegrityTest, IntactDataIsAcceptedWithoutReadingTheRecord) {
  std::vector<uint8_t> data = Data(5000);
  UnreadableSource source;
  EXPECT_EQ(CheckAndRepair(source, data.data(), data.size(), MurmurHash2(data.data(), 5000), "f"),
            0);
}

// Result 1 means one block was rebuilt and the data now equals the original. Blocks are 1024
// bytes, as the parity-size case below shows.
TEST(IntegrityTest, OneDamagedBlockIsRebuiltFromParity) {
  struct Case {
    size_t size;
    size_t flip;
  };
  // 9240 bytes leave a last block of 24 bytes, and offset 9221 lies inside it.
  const Case cases[] = {
      {10 * 1024, 3 * 1024 + 100},       // block 3 of 10
      {10 * 1024 - 1000, 9 * 1024 + 5},  // the short last block
      {300, 299},                        // a single short block
      {4096, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flip);
    std::vector<uint8_t> original = Data(c.size);
    // true asks for repair data. The case with false in the next test shows that a record without
    // it cannot repair anything.
    std::vector<uint8_t> record = BuildRepairRecord(original.data(), original.size(), true);
    std::vector<uint8_t> data = original;
    data[c.flip] ^= 0xFF;
    MemoryRepairRecordSource source(record.data(), record.size());
    // The checksum comes from the original, so the flipped copy fails the check and a repair is
    // tried.
    uint32_t checksum = MurmurHash2(original.data(), original.size());
    EXPECT_EQ(CheckAndRepair(source, data.data(), data.size(), checksum, "f"), 1);
    EXPECT_EQ(data, original);
  }
}

TEST(IntegrityTest, UnusableRecordsOrTooMuchDamageFail) {
  std::vector<uint8_t> original = Data(3000);
  uint32_t checksum = MurmurHash2(original.data(), original.size());
  std::vector<uint8_t> good = BuildRepairRecord(original.data(), original.size(), true);
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    std::vector<size_t> flips;
  };
  std::vector<uint8_t> bad_parity_size = good;
  // The first u32 of the record is the parity size, here set to 512. The u32 at offset 4 is the
  // block count, and 1000000 blocks cannot fit 3000 bytes, which make 3 blocks.
  StoreU32(&bad_parity_size[0], 512);
  std::vector<uint8_t> bad_count = good;
  StoreU32(&bad_count[4], 1000000);
  std::vector<uint8_t> cut = good;
  cut.resize(20);
  const Case cases[] = {
      {"no repair data", BuildRepairRecord(original.data(), original.size(), false), {10}},
      {"two blocks damaged", good, {10, 2000}},
      {"parity size other than 1024", bad_parity_size, {10}},
      {"block count that does not fit the data", bad_count, {10}},
      {"record cut short", cut, {10}},
      {"no record at all", {}, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data = original;
    // Offsets 10 and 2000 fall in blocks 0 and 1. The single parity record can rebuild only one
    // block, so the repair fails.
    for (size_t f : c.flips) data[f] ^= 0x01;
    MemoryRepairRecordSource source(c.record.data(), c.record.size());
    EXPECT_EQ(CheckAndRepair(source, data.data(), data.size(), checksum, "f"), -1);
  }
}

// Intact data passes the checksum, so a record ruined by XOR with 0xAA is never consulted and the
// result is 0.
TEST(IntegrityTest, DamageInTheRecordAloneDoesNotMatter) {
  std::vector<uint8_t> data = Data(2048);
  std::vector<uint8_t> record = BuildRepairRecord(data.data(), data.size(), true);
  for (auto& b : record) b ^= 0xAA;
  MemoryRepairRecordSource source(record.data(), record.size());
  EXPECT_EQ(CheckAndRepair(source, data.data(), data.size(), MurmurHash2(data.data(), 2048), "f"),
            0);
}

}  // namespace
}  // namespace corvane::resource
