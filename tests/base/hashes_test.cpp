/*
 * Pins the base hash, checksum and random helpers to fixed outputs: MurmurHash2 to known vectors
 * and a seed check, Crc32 to its check value and chaining, and the reseeded process generator to a
 * Mersenne Twister value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/crc32.h"
#include "base/murmur_hash.h"
#include "base/random.h"

namespace corvane {
namespace {

// Published vectors of the reference 32-bit MurmurHash2 with seed 0, covering every tail length.
TEST(MurmurHash2, MatchesReferenceVectors) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0x00000000u},    {"a", 0x92685f5eu},     {"ab", 0x1aa14063u},
      {"abc", 0x13577c9bu}, {"abcd", 0x26873021u},  {"hello", 0xe56129cbu},
      {"Hello, world!", 0x403c1e05u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MurmurHash2(c.text, std::strlen(c.text)), c.hash) << '"' << c.text << '"';
  }
}

TEST(MurmurHash2, SeedChangesResult) {
  EXPECT_NE(MurmurHash2("abc", 3, 0), MurmurHash2("abc", 3, 1));
}

TEST(Crc32, MatchesZlibCheckValueAndContinues) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  // The third argument continues a checksum: that of "12345" carried over "6789" must equal the
  // checksum of all nine bytes.
  EXPECT_EQ(Crc32("6789", 4, Crc32("12345", 5)), 0xCBF43926u);
}

TEST(ProcessRandom, IsTheReferenceMersenneTwister) {
  SeedProcessRandom(5489);
  uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = ProcessRandom()();
  EXPECT_EQ(value, 4123659995u);
}

}  // namespace
}  // namespace corvane
