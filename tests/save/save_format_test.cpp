// The save data layout byte for byte: payloads, blocks, containers (new, appended, merged), the
// memory-slot archive, and what a reader refuses in a hostile file.
#include "save/save_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "resource/codecs/snappy_codec.h"
#include "resource/codecs/zlib_codec.h"
#include "save/save_commands.h"

namespace corvane::save {
namespace {

// Appends v as four bytes, low byte first: Put(&b, 0x01020304) adds 04 03 02 01. The expected
// images below are built from this byte order.
void Put(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The 64-bit form of Put: eight bytes, low byte first. The expected int elements and negative
// values are written through their two's-complement uint64_t.
void Put64(Bytes* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t At(const Bytes& b, size_t at) {
  return LoadU32(b.data() + at);
}

// An int variable for the tests: its shape and its elements. View lends pointers into both
// vectors, so an IntArray must outlive every VariableContents taken from it and must not be
// resized meanwhile.
struct IntArray {
  std::vector<uint32_t> dims;
  std::vector<int64_t> values;
  VariableContents View() const {
    // Type 1 (int), the dimension count, the dimensions, the element count and the int elements.
    // The last pointer is the text array that the string case at the top of the first test fills
    // instead, and the slot before it stays null in both.
    return {1,
            static_cast<uint8_t>(dims.size()),
            dims.data(),
            static_cast<int64_t>(values.size()),
            values.data(),
            nullptr,
            nullptr};
  }
};

// Builds the whole-variable payload (true, index 0) and wraps it as block `number`. A failed
// BuildVariableBlock is recorded as a test failure but the block is still returned.
Bytes VariableBlockOf(const VariableContents& v, uint16_t number) {
  Bytes payload, block;
  BuildVariablePayload(v, true, 0, &payload);
  EXPECT_TRUE(BuildVariableBlock(number, payload, &block));
  return block;
}

// Indexed by block number, with kMaxDno + 1 entries so that kMaxDno itself is a valid index.
// Numbers not listed stay empty Bytes, a repeated number keeps the last block given, and the order
// of the list never matters.
PendingBlocks Pending(std::vector<std::pair<int, Bytes>> blocks) {
  PendingBlocks pending(kMaxDno + 1);
  for (auto& [dno, b] : blocks) pending[dno] = b;
  return pending;
}

TEST(SavePayloads, VariablePayloadsHoldTypeShapeAndData) {
  const IntArray ints{{2, 3}, {1, -2, 3, -4, 5, 1LL << 40}};
  Bytes payload;
  BuildVariablePayload(ints.View(), true, 0, &payload);
  Bytes expected;
  // Whole variable: type 1, two dimensions (2 and 3), 48 data bytes for six 8-byte elements, then
  // the elements.
  Put(&expected, 1);
  Put(&expected, 2);
  Put(&expected, 2);
  Put(&expected, 3);
  Put(&expected, 48);
  for (int64_t v : ints.values) Put64(&expected, static_cast<uint64_t>(v));
  EXPECT_EQ(payload, expected);

  // One element: no dimensions and one value.
  BuildVariablePayload(ints.View(), false, 5, &payload);
  // Index 5 selects 1 << 40, the sixth value. The expectation holds only the new bytes, so each
  // build replaces the contents of payload rather than adding to them.
  expected.clear();
  Put(&expected, 1);
  Put(&expected, 0);
  Put(&expected, 8);
  Put64(&expected, 1ULL << 40);
  EXPECT_EQ(payload, expected);

  const std::vector<std::string> texts = {"", "\x8a\xbf\x8e\x9a", "abc"};  // kanji in cp932
  const uint32_t dims[1] = {3};
  const VariableContents strings{3, 1, dims, 3, nullptr, nullptr, texts.data()};
  BuildVariablePayload(strings, true, 0, &payload);
  expected.clear();
  Put(&expected, 3);
  Put(&expected, 1);
  Put(&expected, 3);
  // Each text is stored as a 4-byte length and its bytes, so the data size is (4 + 0) + (4 + 4) +
  // (4 + 3) = 19.
  Put(&expected, 4 + 0 + 4 + 4 + 4 + 3);
  for (const std::string& t : texts) {
    Put(&expected, static_cast<uint32_t>(t.size()));
    expected.insert(expected.end(), t.begin(), t.end());
  }
  EXPECT_EQ(payload, expected);
  // Element 1 alone: no dimensions, and 8 data bytes made of its 4-byte length and its 4 bytes.
  BuildVariablePayload(strings, false, 1, &payload);
  EXPECT_EQ(At(payload, 4), 0u);
  EXPECT_EQ(At(payload, 8), 4u + 4u);

  // The group counts 20 + 4 per dimension + 8 per number, 24 + 4 per dimension + the lengths +
  // 4 per text.
  EXPECT_EQ(EstimatedVariableSize(ints.View()), 20u + 8u + 48u);
  // Worked: 20 + 4·1 + 8·6 = 76 for the ints. For the texts it is 24 + 4·1 + 7 bytes of text (0 +
  // 4 + 3) + 4·3 = 47.
  EXPECT_EQ(EstimatedVariableSize(strings), 24u + 4u + 7u + 12u);
}

TEST(SavePayloads, VariableBlocksAreSnappyWithTheirNumberAndSizes) {
  const IntArray ints{{4}, {7, 7, 7, 7}};
  Bytes payload;
  BuildVariablePayload(ints.View(), true, 0, &payload);
  const Bytes block = VariableBlockOf(ints.View(), 1007);
  ASSERT_GE(block.size(), kBlockHeaderSize);
  // Block header: byte 0 is the kind (0 here, 1 for layers, 2 for groups). Byte 1 is 1 in the
  // variable, group and archive blocks here. Bytes 2–3 hold the number, 4–7 the stored length
  // after the header, and 8–11 the unpacked payload length.
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 1);
  EXPECT_EQ(LoadU16(block.data() + 2), 1007);
  EXPECT_EQ(At(block, 4), block.size() - kBlockHeaderSize);
  EXPECT_EQ(At(block, 8), payload.size());
  // The output buffer is exactly the unpacked size the header gives. A result of 0 is taken as
  // success, and the stream starts right after the 12-byte header.
  Bytes back(payload.size());
  size_t length = back.size();
  ASSERT_EQ(resource::SnappyUncompress(block.data() + 12, block.size() - 12, back.data(), &length),
            0);
  EXPECT_EQ(back, payload);
}

TEST(SavePayloads, GroupBlocksChainWholeVariableBlocks) {
  const IntArray a{{2}, {1, 2}}, b{{}, {9}};
  const std::vector<Bytes> subs = {VariableBlockOf(a.View(), 1000),
                                   VariableBlockOf(b.View(), 1003)};
  Bytes group;
  BuildGroupBlock(subs, EstimatedVariableSize(a.View()) + EstimatedVariableSize(b.View()), &group);
  // A group block is kind 2 with number 0. Its stored length is the sum of the whole sub-blocks,
  // which are not compressed again.
  EXPECT_EQ(group[0], 2);
  EXPECT_EQ(group[1], 1);
  EXPECT_EQ(LoadU16(group.data() + 2), 0);
  EXPECT_EQ(At(group, 4), subs[0].size() + subs[1].size());
  // The unpacked field is the estimate passed in: a is 20 + 4·1 + 8·2 = 40 and b is 20 + 0 + 8 =
  // 28.
  EXPECT_EQ(At(group, 8), (20u + 4 + 16) + (20u + 8));
  // After the header the sub-blocks follow byte for byte, in the order given, each with its own
  // header.
  Bytes rest(group.begin() + 12, group.end()), joined = subs[0];
  joined.insert(joined.end(), subs[1].begin(), subs[1].end());
  EXPECT_EQ(rest, joined);
}

TEST(SavePayloads, LayerPayloadsCarryTheSnapshotSizeAndPixels) {
  const std::vector<uint32_t> pixels = {0xFF0000FF, 0x80112233, 0, 1, 2, 0xFFFFFFFF};
  Bytes payload;
  BuildLayerPayload(3, 2, reinterpret_cast<const uint8_t*>(pixels.data()), &payload);
  // Layout: record size (1680), pixel byte count, a 1680-byte record, then the pixels. Three by
  // two pixels of 4 bytes give 24, so 8 + 1680 + 24 = 1712 bytes.
  ASSERT_EQ(payload.size(), 8u + 1680u + 24u);
  EXPECT_EQ(At(payload, 0), 1680u);
  EXPECT_EQ(At(payload, 4), 24u);
  // Width and height are 32-bit fields at offsets 136 and 140 of the record, which starts after
  // the 8-byte preamble.
  EXPECT_EQ(At(payload, 8 + 136), 3u);
  EXPECT_EQ(At(payload, 8 + 140), 2u);
  SavedLayer saved;
  // saved.pixels points at the pixel bytes that follow the record, which the memcmp below compares
  // in place.
  ASSERT_EQ(ParseLayerPayload(payload.data(), payload.size(), &saved), LayerCheck::kOk);
  EXPECT_EQ(saved.width, 3);
  EXPECT_EQ(saved.height, 2);
  EXPECT_EQ(0, std::memcmp(saved.pixels, pixels.data(), 24));

  Bytes block;
  ASSERT_TRUE(BuildLayerBlock(payload, &block));
  EXPECT_EQ(block[0], 1);
  // The stored length excludes the 12-byte header, and the unpacked field is the full 1712-byte
  // payload.
  EXPECT_EQ(At(block, 4), block.size() - 12);
  EXPECT_EQ(At(block, 8), payload.size());
  // zlib stream (header byte 0x78) at level 9 (flags 0xDA).
  EXPECT_EQ(block[12], 0x78);
  EXPECT_EQ(block[13], 0xDA);
}

TEST(SavePayloads, HostileLayerPayloadsAreRefused) {
  // Writes the preamble fields as given, but always lays out a zeroed 1680-byte record followed by
  // `extra` pixel bytes. So a record field other than 1680 and a pixel count that does not fit
  // width and height can each be tried alone.
  auto payload = [](uint32_t record, uint32_t pixel_size, int32_t w, int32_t h, size_t extra) {
    Bytes p;
    Put(&p, record);
    Put(&p, pixel_size);
    p.resize(8 + 1680 + extra, 0);
    StoreU32(p.data() + 8 + 136, static_cast<uint32_t>(w));
    StoreU32(p.data() + 8 + 140, static_cast<uint32_t>(h));
    return p;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    LayerCheck expected;
  } cases[] = {
      {"record size", payload(1679, 4, 1, 1, 4), LayerCheck::kBadRecordSize},
      {"8193 wide", payload(1680, 8193 * 4, 8193, 1, 8193 * 4), LayerCheck::kTooWide},
      {"8192 wide", payload(1680, 8192 * 4, 8192, 1, 8192 * 4), LayerCheck::kOk},
      {"pixel size differs", payload(1680, 8, 1, 1, 8), LayerCheck::kDamaged},
      {"pixels missing", payload(1680, 8, 2, 1, 4), LayerCheck::kDamaged},
      {"negative size", payload(1680, 4, -1, -1, 4), LayerCheck::kDamaged},
      {"no record", Bytes{0x90, 6, 0, 0, 0, 0, 0, 0}, LayerCheck::kDamaged},
  };
  // Widths up to 8192 are accepted and 8193 is refused. A pixel count must equal width·height·4
  // and be present in full, and negative sizes count as damage.
  for (const Case& c : cases) {
    SavedLayer saved;
    EXPECT_EQ(ParseLayerPayload(c.bytes.data(), c.bytes.size(), &saved), c.expected) << c.what;
  }
}

TEST(SavePayloads, VariablePayloadChecksComeInTheRestoreOrder) {
  // Writes the type and dimension count, then one dimension of 1 for each of at most 9 of them,
  // then the data size and `data_present` zero bytes. A case can therefore claim more data than it
  // carries.
  auto payload = [](uint32_t type, uint32_t n, uint32_t data_size, size_t data_present) {
    Bytes p;
    Put(&p, type);
    Put(&p, n);
    for (uint32_t d = 0; d < n && d < 9; ++d) Put(&p, 1);
    Put(&p, data_size);
    p.resize(p.size() + data_present, 0);
    return p;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    uint8_t target_type;
    PayloadCheck expected;
  } cases[] = {
      {"fits", payload(1, 1, 8, 8), 1, PayloadCheck::kOk},
      {"other type", payload(2, 1, 8, 8), 1, PayloadCheck::kWrongType},
      {"type 4", payload(4, 1, 8, 8), 1, PayloadCheck::kBadType},
      {"type 0 before the dimensions", payload(0, 9, 8, 8), 3, PayloadCheck::kBadType},
      {"9 dimensions", payload(3, 9, 8, 8), 3, PayloadCheck::kBadDimensions},
      {"over 40,000,000", payload(1, 0, 40000001, 0), 1, PayloadCheck::kTooLarge},
      {"data missing", payload(1, 0, 16, 8), 1, PayloadCheck::kDamaged},
      {"truncated dims", Bytes{1, 0, 0, 0, 2, 0, 0, 0, 1, 0}, 1, PayloadCheck::kDamaged},
      {"empty", Bytes{}, 1, PayloadCheck::kDamaged},
  };
  // Each case breaks exactly one rule, so the order of the refusals is pinned. Type 0 with 9
  // dimensions reports the type first. A data size over 40,000,000 is refused before the missing
  // data is noticed. A valid but different type gives kWrongType rather than kBadType.
  for (const Case& c : cases) {
    SavedVariable saved;
    EXPECT_EQ(ParseVariablePayload(c.bytes.data(), c.bytes.size(), c.target_type, &saved),
              c.expected)
        << c.what;
  }
}

// --- Containers -----------------------------------------------------------------------------

TEST(SaveContainers, ANewTwoBlockFileHasTheGoldenLayout) {
  const IntArray a{{}, {42}}, b{{2}, {5, 6}};
  const Bytes block1 = VariableBlockOf(a.View(), 1000), block2 = VariableBlockOf(b.View(), 1001);
  const Bytes file = BuildContainer(Pending({{2, block2}, {1, block1}}), 1, kMaxDno);
  // Header: magic, version 480, block count, the 1024 field, then from byte 16 a table of 1024
  // four-byte offsets ending at 4112. The entry for number d sits at 16 + 4·(d − 1), and 0 means
  // no block.
  Bytes expected = {'Q', 'V', 'S', 'D'};
  Put(&expected, 480);
  Put(&expected, 2);
  Put(&expected, 1024);
  Put(&expected, 4112);
  Put(&expected, static_cast<uint32_t>(4112 + 4 + block1.size()));
  expected.resize(4112, 0);
  // Every block is preceded by its 4-byte number and placed in ascending number order, although
  // the list gave 2 before 1.
  Put(&expected, 1);
  expected.insert(expected.end(), block1.begin(), block1.end());
  Put(&expected, 2);
  expected.insert(expected.end(), block2.begin(), block2.end());
  EXPECT_EQ(file, expected);

  FoundBlock found;
  // found covers the block itself, without its number prefix. Number 3 has a zero table entry.
  ASSERT_EQ(FindBlock(file.data(), file.size(), 2, &found), BlockLookup::kOk);
  EXPECT_EQ(Bytes(found.block, found.block + found.size), block2);
  EXPECT_EQ(FindBlock(file.data(), file.size(), 3, &found), BlockLookup::kMissing);
}

TEST(SaveContainers, AppendingAddsBlocksAtTheEndAndCountsThem) {
  const IntArray a{{}, {1}}, b{{}, {2}}, c{{}, {3}};
  const Bytes old = BuildContainer(Pending({{4, VariableBlockOf(a.View(), 1000)}}), 1, kMaxDno);
  const Bytes b7 = VariableBlockOf(b.View(), 1001), b2 = VariableBlockOf(c.View(), 1002);
  const PendingBlocks pending = Pending({{7, b7}, {2, b2}});
  // Append is for pending numbers that the old table lacks: only number 4 is in it.
  ASSERT_FALSE(AnyPendingInTable(old, pending));
  const Bytes file = AppendToContainer(old, pending);
  Bytes expected = old;
  StoreU32(expected.data() + 8, 3);
  // New blocks go after the old end in ascending number order (2, then 7), their table entries
  // point at their number prefixes, and every other old byte stays as it was.
  StoreU32(expected.data() + 16 + 4 * 1, static_cast<uint32_t>(old.size()));
  StoreU32(expected.data() + 16 + 4 * 6, static_cast<uint32_t>(old.size() + 4 + b2.size()));
  Put(&expected, 2);
  expected.insert(expected.end(), b2.begin(), b2.end());
  Put(&expected, 7);
  expected.insert(expected.end(), b7.begin(), b7.end());
  EXPECT_EQ(file, expected);
}

TEST(SaveContainers, MergingReplacesBlocksInPlaceAndAddsNewOnesAfter) {
  const IntArray old3{{}, {3}}, old9{{3}, {9, 9, 9}}, new3{{2}, {33, 33}}, new5{{}, {5}};
  // The old file holds 9 before 3.
  const Bytes b9 = VariableBlockOf(old9.View(), 1009), b3 = VariableBlockOf(old3.View(), 1003);
  Bytes old = BuildContainer(Pending({{9, b9}}), 1, kMaxDno);
  old = AppendToContainer(old, Pending({{3, b3}}));
  const Bytes n3 = VariableBlockOf(new3.View(), 1003), n5 = VariableBlockOf(new5.View(), 1005);
  const PendingBlocks pending = Pending({{3, n3}, {5, n5}});
  // Number 3 is already in the old table, so a plain append does not apply and the blocks are
  // merged instead.
  ASSERT_TRUE(AnyPendingInTable(old, pending));
  Bytes merged;
  int64_t bad = 0;
  ASSERT_EQ(MergeIntoContainer(old, pending, &merged, &bad), ContainerCheck::kOk);

  Bytes expected = {'Q', 'V', 'S', 'D'};
  Put(&expected, 480);
  Put(&expected, 3);  // the old count and the one block added
  Put(&expected, 1024);
  expected.resize(4112, 0);
  // Records the current end as the table entry for dno, then writes the number and the block,
  // mirroring how the merge lays out each block.
  auto place = [&](int dno, const Bytes& block) {
    StoreU32(expected.data() + 16 + 4 * (dno - 1), static_cast<uint32_t>(expected.size()));
    Put(&expected, static_cast<uint32_t>(dno));
    expected.insert(expected.end(), block.begin(), block.end());
  };
  // The merged file keeps the old file's block order (9 before 3). Block 3 takes the new contents
  // at the old block's place, and the newly added 5 follows.
  place(9, b9);
  place(3, n3);
  place(5, n5);
  EXPECT_EQ(merged, expected);
}

TEST(SaveContainers, AMergeRefusesBadNumbersAndBrokenBlocksBeforeBuildingAnything) {
  const IntArray a{{}, {1}};
  const Bytes block = VariableBlockOf(a.View(), 1000);
  const Bytes good = BuildContainer(Pending({{1, block}}), 1, kMaxDno);
  const PendingBlocks pending = Pending({{1, block}});

  Bytes bad_number = good;
  // Byte 4112 is the number prefix of the first block. Number 1025 is out of range, and 0 is
  // refused as well below.
  StoreU32(bad_number.data() + 4112, 1025);
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes trailing = good;
  trailing.push_back(1);
  struct Case {
    const char* what;
    Bytes file;
    ContainerCheck expected;
    int64_t dno;
  } cases[] = {{"number 1025", bad_number, ContainerCheck::kBadDno, 1025},
               {"number 0",
                [&] {
                  Bytes b = good;
                  StoreU32(b.data() + 4112, 0);
                  return b;
                }(),
                ContainerCheck::kBadDno, 0},
               {"last block cut short", truncated, ContainerCheck::kDamaged, -1},
               {"a stray byte after the last block", trailing, ContainerCheck::kDamaged, -1}};
  // A refusal reports the offending number (or leaves -1 for damage) and writes nothing to out,
  // which keeps its sentinel byte.
  for (const Case& c : cases) {
    Bytes out = {0xEE};
    int64_t dno = -1;
    EXPECT_EQ(MergeIntoContainer(c.file, pending, &out, &dno), c.expected) << c.what;
    EXPECT_EQ(dno, c.dno) << c.what;
    EXPECT_EQ(out, Bytes{0xEE}) << c.what;
  }
}

TEST(SaveContainers, ReadersRefuseHostileContainers) {
  const IntArray a{{}, {1}};
  const Bytes good = BuildContainer(Pending({{1, VariableBlockOf(a.View(), 1000)}}), 1, kMaxDno);
  // Copies the good file with one 32-bit field replaced, so each case damages a single field.
  auto with = [&](size_t at, uint32_t value) {
    Bytes b = good;
    StoreU32(b.data() + at, value);
    return b;
  };
  // The magic is checked before the file length, since the empty file reports kBadMagic. The file
  // count 0 with an all-zero table only misses the block. A 100-byte file cannot hold the
  // 4112-byte header, and a table entry two bytes from the end leaves no room for the number
  // prefix. Offset 4112 + 8 is the stored length inside the first block's header.
  Bytes empty_container = BuildContainer(Pending({}), 1, kMaxDno);
  struct Case {
    const char* what;
    Bytes file;
    int dno;
    BlockLookup expected;
  } cases[] = {
      {"good", good, 1, BlockLookup::kOk},
      {"count 0, zero table", empty_container, 1, BlockLookup::kMissing},
      {"bad magic", with(0, 0x44535650), 1, BlockLookup::kBadMagic},
      {"version 479", with(4, 479), 1, BlockLookup::kBadVersion},
      {"short file", Bytes(good.begin(), good.begin() + 100), 1, BlockLookup::kDamaged},
      {"entry past the end", with(16, 0xFFFFFFF0), 1, BlockLookup::kDamaged},
      {"entry at the last bytes", with(16, static_cast<uint32_t>(good.size() - 2)), 1,
       BlockLookup::kDamaged},
      {"stored size past the end", with(4112 + 4 + 4, 0x7FFFFFFF), 1, BlockLookup::kDamaged},
      {"empty", Bytes{}, 1, BlockLookup::kBadMagic},
  };
  for (const Case& c : cases) {
    FoundBlock found;
    EXPECT_EQ(FindBlock(c.file.data(), c.file.size(), c.dno, &found), c.expected) << c.what;
  }
}

TEST(SaveContainers, UnpackingRefusesPayloadsThatDoNotFitTheirSizes) {
  const IntArray a{{3}, {1, 2, 3}};
  Bytes block = VariableBlockOf(a.View(), 1000);
  // Builds the lookup result by hand from a whole variable block, with its header, start and size.
  FoundBlock found{ReadBlockHeader(block.data()), block.data(), block.size()};
  Bytes out;
  ASSERT_EQ(UnpackBlockPayload(found, &out), UnpackResult::kOk);
  EXPECT_EQ(out.size(), found.header.unpacked);

  // The snappy stream needs more room than the header allows, so the codec fails rather than
  // writing past the buffer.
  found.header.unpacked -= 1;  // the stream is longer than the buffer the header allows
  EXPECT_EQ(UnpackBlockPayload(found, &out), UnpackResult::kCodecFailed);

  // A hand-made layer-kind block: stored length 4, an unpacked size near 2^31, and four bytes of
  // stream. The size is refused before any decompression, and with a size of 100 the four bytes
  // fail as a zlib stream.
  Bytes garbage = {1, 1, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  FoundBlock layer{ReadBlockHeader(garbage.data()), garbage.data(), garbage.size()};
  EXPECT_EQ(UnpackBlockPayload(layer, &out), UnpackResult::kTooLarge);
  StoreU32(garbage.data() + 8, 100);
  layer.header = ReadBlockHeader(garbage.data());
  EXPECT_EQ(UnpackBlockPayload(layer, &out), UnpackResult::kCodecFailed);
}

// --- Memory slots ---------------------------------------------------------------------------

TEST(SaveSlots, TheArchiveCarriesEverySlotAndRestoresThemInOrder) {
  SlotContents slots(kSlotCount);
  slots[0] = Bytes(5000, 0xAB);
  slots[499] = {1, 2, 3};
  Bytes archive;
  // 500 slot entries, as the sum of 8·500 shows. Each entry is a 4-byte length, a 4-byte stored
  // size and a zlib stream, all after a kind-0, number-0 block header.
  ASSERT_TRUE(BuildArchiveBlock(slots, &archive));
  EXPECT_EQ(archive[0], 0);
  EXPECT_EQ(archive[1], 1);
  EXPECT_EQ(LoadU16(archive.data() + 2), 0);
  // total: stored sizes + 8 per entry; sum: lengths + 8 per entry.
  EXPECT_EQ(At(archive, 4), archive.size() - 12);
  // 5000 + 3 + 4000 = 9003.
  EXPECT_EQ(At(archive, 8), 5000u + 3u + 8u * 500);
  EXPECT_EQ(At(archive, 12), 5000u);
  const uint32_t stored0 = At(archive, 16);
  EXPECT_EQ(archive[20], 0x78);
  EXPECT_EQ(archive[21], 0x01);              // level 1
  // Slot 1 starts right after slot 0's stream, and an empty slot has no stream at all.
  EXPECT_EQ(At(archive, 20 + stored0), 0u);  // slot 1 empty: length 0, stored 0
  EXPECT_EQ(At(archive, 24 + stored0), 0u);

  // Slots 1 and 2 hold data that the archive's empty entries must clear. The return value counts
  // the slots restored.
  SlotContents restored(kSlotCount);
  restored[1] = {9, 9};  // emptied by the archive
  restored[2] = {8};
  EXPECT_EQ(UnpackArchive(archive.data(), archive.size(), &restored), kSlotCount);
  EXPECT_EQ(restored, slots);

  // A damaged entry stops the restore there: earlier slots are restored, later ones kept.
  Bytes broken = archive;
  // Flipping one byte of slot 0's stream fails the first entry, so the restore stops there and
  // reports 0.
  broken[20 + stored0 - 1] ^= 0xFF;  // the last byte of slot 0's stream (its checksum)
  SlotContents partial(kSlotCount);
  partial[499] = {7};
  EXPECT_EQ(UnpackArchive(broken.data(), broken.size(), &partial), 0);
  EXPECT_EQ(partial[499], Bytes{7});
  EXPECT_TRUE(partial[0].empty());
  // Cutting two bytes breaks only the last stream, so slots 0 to 498 are restored and 499 are
  // counted.
  Bytes cut(archive.begin(), archive.end() - 2);
  EXPECT_EQ(UnpackArchive(cut.data(), cut.size(), &partial), 499);
}

// Names are lowered, "/" becomes "\" and is reported as kBackslash, and ".sd" is added unless the
// name already ends with it in any case. The length limit is 32 characters before the extension,
// and a refused name is still returned.
TEST(SaveNames, NamesAreLoweredCheckedAndGetTheirExtension) {
  struct Case {
    std::string given;
    NameCheck expected;
    const char* name;
  } cases[] = {
      {"Save01", NameCheck::kOk, "save01.sd"},
      {"DATA.SD", NameCheck::kOk, "data.sd"},
      {"a.sdx", NameCheck::kOk, "a.sdx.sd"},
      {"sub/file", NameCheck::kBackslash, "sub\\file"},
      {"sub\\file", NameCheck::kBackslash, "sub\\file"},
      {"abcdefghijklmnopqrstuvwxyz012345", NameCheck::kOk, "abcdefghijklmnopqrstuvwxyz012345.sd"},
      {"abcdefghijklmnopqrstuvwxyz0123456", NameCheck::kTooLong,
       "abcdefghijklmnopqrstuvwxyz0123456"},
      // The trail byte 0x5C of a two-byte character is no back-slash, and 0x41 no "A".
      {"\x95\x5C\x83\x41", NameCheck::kOk, "\x95\x5C\x83\x41.sd"},
      // 32 two-byte characters are 32 characters.
      {std::string(64, '\x82'), NameCheck::kOk, nullptr},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(SaveFileName(c.given, &name), c.expected) << c.given;
    if (c.name) {
      EXPECT_EQ(name, c.name) << c.given;
    }
  }
  std::string name;
  // 66 bytes of two-byte characters are 33 characters, one over the limit.
  EXPECT_EQ(SaveFileName(std::string(66, '\x82'), &name), NameCheck::kTooLong);
}

}  // namespace
}  // namespace corvane::save
