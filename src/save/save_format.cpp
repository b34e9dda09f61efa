/*
 * Encodes and decodes the save container and the blocks inside it. A container has a fixed head:
 * magic, version, block count, table entry count, and a zeroed table of positions per block
 * number. Blocks follow the head, each preceded by a 4-byte number word, and the table entry for
 * number n holds that word's offset, or 0 when the number is absent. Each block has a 12-byte
 * header of kind, marker, variable number, stored size and unpacked size. Variables are
 * snappy-packed, layers are deflated, and memory slots are deflated one by one into an archive
 * block. Readers check every size against the remaining bytes, and against what the codec can
 * reach, before allocating.
 */
#include "save/save_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/bytes.h"
#include "resource/codecs/snappy_codec.h"
#include "resource/codecs/zlib_codec.h"

namespace corvane::save {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'S', 'D'};
constexpr int kLayerLevel = 9;
constexpr int kArchiveLevel = 1;

void PutU32(Bytes* out, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  out->insert(out->end(), b, b + 4);
}

// Clamps a 64-bit total into a 32-bit header field: 5 000 000 000 becomes 4 294 967 295.
uint32_t Saturated32(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : static_cast<uint32_t>(v);
}

// The header of a new container: magic, version, count, table size and a zero table.
Bytes ContainerHead() {
  Bytes out;
  out.reserve(kFirstBlockPosition);
  out.insert(out.end(), kMagic, kMagic + 4);
  PutU32(&out, kVersion);
  PutU32(&out, 0);
  PutU32(&out, kTableEntries);
  // Zero-fills through the table, so every block number starts out absent (position 0).
  out.resize(kFirstBlockPosition, 0);
  return out;
}

// Appends one block with its number word and points the table at it.
void PlaceBlock(Bytes* container, int dno, const Bytes& block) {
  // Table entry dno-1 gets the offset of the number word about to be appended, not of the block
  // header, and readers step 4 bytes past it. Expects dno from 1 to kMaxDno.
  StoreU32(container->data() + kTablePosition + 4 * (dno - 1),
           static_cast<uint32_t>(container->size()));
  PutU32(container, static_cast<uint32_t>(dno));
  container->insert(container->end(), block.begin(), block.end());
}

bool HasPending(const PendingBlocks& pending, int dno) {
  // A negative dno wraps to a huge size_t and fails the size test; an empty Bytes means nothing is
  // pending for that number.
  return static_cast<size_t>(dno) < pending.size() && !pending[dno].empty();
}

// The total size of the block that starts with its header at p (header + stored bytes), or 0
// when it does not fit in the remaining bytes.
size_t BlockSizeAt(const uint8_t* p, size_t remaining) {
  if (remaining < kBlockHeaderSize) return 0;
  // The stored size sits at offset 4 of the header; adding in 64 bits keeps a stored size near 4
  // GiB from wrapping.
  const uint64_t size = kBlockHeaderSize + uint64_t{LoadU32(p + 4)};
  return size <= remaining ? static_cast<size_t>(size) : 0;
}

// The most a stream of stored bytes can unpack to: deflate reaches about 1032 to 1, snappy
// about 21 to 1. A size claimed beyond that cannot be honest and is refused before anything is
// allocated for it.
bool DeflateCanReach(uint64_t stored, uint64_t unpacked) {
  // For 100 stored bytes this allows up to 111 024 unpacked bytes.
  return unpacked <= stored * 1100 + 1024;
}
bool SnappyCanReach(uint64_t stored, uint64_t unpacked) {
  // For 100 stored bytes this allows up to 3 264 unpacked bytes.
  return unpacked <= stored * 32 + 64;
}

bool TryResize(Bytes* out, size_t size) {
  try {
    // The buffer is resized and zeroed in one step. Only bad_alloc is caught, so a size of zero
    // succeeds with an empty buffer.
    out->assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

BlockHeader ReadBlockHeader(const uint8_t* p) {
  BlockHeader h;
  h.kind = p[0];
  h.marker = p[1];
  h.variable = LoadU16(p + 2);
  h.stored = LoadU32(p + 4);
  h.unpacked = LoadU32(p + 8);
  return h;
}

void AppendBlockHeader(const BlockHeader& h, Bytes* out) {
  out->push_back(h.kind);
  out->push_back(h.marker);
  out->push_back(static_cast<uint8_t>(h.variable));
  out->push_back(static_cast<uint8_t>(h.variable >> 8));
  PutU32(out, h.stored);
  PutU32(out, h.unpacked);
}

// --- Variables ------------------------------------------------------------------------------

void BuildVariablePayload(const VariableContents& v, bool whole, int64_t element, Bytes* out) {
  // Payload layout: type, dimension count, the dimensions, a data-size word, then the data.
  out->clear();
  PutU32(out, v.type);
  const int64_t first = whole ? 0 : element;
  // A single element is saved as a dimensionless value holding one element.
  const int64_t count = whole ? v.element_count : 1;
  PutU32(out, whole ? v.dim_count : 0);
  if (whole) {
    for (int d = 0; d < v.dim_count; ++d) PutU32(out, v.dims[d]);
  }
  // Remembers where the data-size word goes, so it can be patched once the data is written.
  const size_t size_at = out->size();
  PutU32(out, 0);
  // Type 3 uses the texts: each element is written as a 4-byte length followed by its bytes.
  if (v.type == 3) {
    for (int64_t e = first; e < first + count; ++e) {
      const std::string& text = v.texts[e];
      PutU32(out, static_cast<uint32_t>(text.size()));
      out->insert(out->end(), text.begin(), text.end());
    }
  } else {
    // Any other type copies 8 raw bytes per element from ints (type 1) or reals, in memory order.
    const uint8_t* bytes = v.type == 1 ? reinterpret_cast<const uint8_t*>(v.ints + first)
                                       : reinterpret_cast<const uint8_t*>(v.reals + first);
    out->insert(out->end(), bytes, bytes + 8 * count);
  }
  // The data size counts the bytes after the size word; one integer element gives 8.
  StoreU32(out->data() + size_at, static_cast<uint32_t>(out->size() - size_at - 4));
}

bool BuildVariableBlock(uint16_t variable_number, const Bytes& payload, Bytes* out) {
  // The buffer is sized at snappy's worst case so compression cannot run short. The header is
  // copied over the front afterwards, once the packed length is known.
  const size_t capacity = resource::SnappyMaxCompressedLength(payload.size());
  if (!TryResize(out, kBlockHeaderSize + capacity)) return false;
  size_t length = capacity;
  if (resource::SnappyCompress(payload.data(), payload.size(), out->data() + kBlockHeaderSize,
                               &length) != 0) {
    return false;
  }
  out->resize(kBlockHeaderSize + length);
  Bytes header;
  // Stored is the packed length and unpacked is the payload length; the variable number goes in
  // the header.
  AppendBlockHeader({static_cast<uint8_t>(BlockKind::kVariable), 1, variable_number,
                     static_cast<uint32_t>(length), static_cast<uint32_t>(payload.size())},
                    &header);
  std::copy(header.begin(), header.end(), out->begin());
  return true;
}

uint64_t EstimatedVariableSize(const VariableContents& v) {
  const uint64_t dims = 4ull * v.dim_count;
  const uint64_t count = static_cast<uint64_t>(v.element_count);
  // A one-dimensional array of 10 integers estimates 20 + 4 + 80 = 104. Texts add their byte
  // lengths plus 4 per element for the length words.
  if (v.type != 3) return 20 + dims + 8 * count;
  uint64_t lengths = 0;
  for (int64_t e = 0; e < v.element_count; ++e) lengths += v.texts[e].size();
  return 24 + dims + lengths + 4 * count;
}

void BuildGroupBlock(const std::vector<Bytes>& sub_blocks, uint64_t estimate_sum, Bytes* out) {
  // Sub-blocks go in unchanged after one group header. Stored is their total size, and unpacked is
  // the caller's estimate, not a measured size.
  out->clear();
  uint64_t stored = 0;
  for (const Bytes& b : sub_blocks) stored += b.size();
  AppendBlockHeader({static_cast<uint8_t>(BlockKind::kGroup), 1, 0, Saturated32(stored),
                     Saturated32(estimate_sum)},
                    out);
  for (const Bytes& b : sub_blocks) out->insert(out->end(), b.begin(), b.end());
}

PayloadCheck ParseVariablePayload(const uint8_t* p, size_t size, uint8_t target_type,
                                  SavedVariable* out) {
  // Checks run in a fixed order, so the first failing rule sets the result. A type mismatch is
  // reported before any byte past offset 8 is read.
  if (size < 4) return PayloadCheck::kDamaged;
  out->type = LoadU32(p);
  if (out->type < 1 || out->type > 3) return PayloadCheck::kBadType;
  if (out->type != target_type) return PayloadCheck::kWrongType;
  if (size < 8) return PayloadCheck::kDamaged;
  out->dim_count = LoadU32(p + 4);
  if (out->dim_count > kMaxSavedDimensions) return PayloadCheck::kBadDimensions;
  size_t at = 8;
  // Needs room for every dimension word plus the data-size word. With dim_count already capped, 4
  // * dim_count cannot overflow.
  if (size < at + 4ull * out->dim_count + 4) return PayloadCheck::kDamaged;
  for (uint32_t d = 0; d < out->dim_count; ++d, at += 4) out->dims[d] = LoadU32(p + at);
  out->data_size = LoadU32(p + at);
  at += 4;
  if (out->data_size > kMaxVariableData) return PayloadCheck::kTooLarge;
  // size - at cannot wrap, because the check above keeps at no greater than size.
  if (out->data_size > size - at) return PayloadCheck::kDamaged;
  // data points into the caller's buffer and is valid only while that buffer lives.
  out->data = p + at;
  return PayloadCheck::kOk;
}

// --- Layers ---------------------------------------------------------------------------------

void BuildLayerPayload(int32_t width, int32_t height, const uint8_t* pixels, Bytes* out) {
  // Four bytes per pixel: width 640 and height 480 give 1 228 800.
  const size_t pixel_size = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  out->clear();
  out->reserve(8 + kLayerRecordSize + pixel_size);
  // Layout: the record size, the pixel size, a zeroed record with width and height at their
  // offsets, then the pixels.
  PutU32(out, kLayerRecordSize);
  PutU32(out, static_cast<uint32_t>(pixel_size));
  const size_t record_at = out->size();
  out->resize(record_at + kLayerRecordSize, 0);
  StoreU32(out->data() + record_at + kLayerWidthOffset, static_cast<uint32_t>(width));
  StoreU32(out->data() + record_at + kLayerHeightOffset, static_cast<uint32_t>(height));
  if (pixel_size) out->insert(out->end(), pixels, pixels + pixel_size);
}

bool BuildLayerBlock(const Bytes& payload, Bytes* out) {
  // ZlibDeflate takes 32-bit lengths, so larger payloads are refused.
  if (payload.size() > std::numeric_limits<uint32_t>::max()) return false;
  const uint32_t capacity = resource::ZlibDeflateBound(static_cast<uint32_t>(payload.size()));
  if (!TryResize(out, kBlockHeaderSize + capacity)) return false;
  uint32_t length = capacity;
  // kLayerLevel is passed as the deflate level.
  if (resource::ZlibDeflate(out->data() + kBlockHeaderSize, &length, payload.data(),
                            static_cast<uint32_t>(payload.size()), kLayerLevel) != 0) {
    return false;
  }
  out->resize(kBlockHeaderSize + length);
  Bytes header;
  AppendBlockHeader({static_cast<uint8_t>(BlockKind::kLayer), 1, 0, length,
                     static_cast<uint32_t>(payload.size())},
                    &header);
  std::copy(header.begin(), header.end(), out->begin());
  return true;
}

LayerCheck ParseLayerPayload(const uint8_t* p, size_t size, SavedLayer* out) {
  if (size < 8) return LayerCheck::kDamaged;
  // The record size must match exactly, and it is checked before the pixel size is relied on.
  if (LoadU32(p) != kLayerRecordSize) return LayerCheck::kBadRecordSize;
  const uint32_t pixel_size = LoadU32(p + 4);
  if (size < 8 + kLayerRecordSize) return LayerCheck::kDamaged;
  out->width = LoadI32(p + 8 + kLayerWidthOffset);
  out->height = LoadI32(p + 8 + kLayerHeightOffset);
  // A width over 8192 gets its own result and is checked before the sign check.
  if (out->width > 8192) return LayerCheck::kTooWide;
  if (out->width < 0 || out->height < 0) return LayerCheck::kDamaged;
  // The product is taken in 64 bits so it cannot overflow. Width 2 and height 3 need a pixel size
  // of 24 and at least 24 bytes after the record.
  const uint64_t expected = uint64_t(out->width) * 4 * uint64_t(out->height);
  if (expected != pixel_size || pixel_size > size - 8 - kLayerRecordSize) {
    return LayerCheck::kDamaged;
  }
  out->pixels = p + 8 + kLayerRecordSize;
  return LayerCheck::kOk;
}

// --- Memory slots and their archive ---------------------------------------------------------

bool BuildArchiveBlock(const SlotContents& slots, Bytes* out) {
  // Writes kSlotCount entries, each a length word, a stored word and the deflated bytes. Empty
  // slots, and slots past slots.size(), are written as 0, 0 with nothing after them.
  Bytes entries;
  uint64_t total = 0, sum = 0;
  resource::ZlibDeflater deflater(kArchiveLevel);
  Bytes scratch;
  for (int i = 0; i < kSlotCount; ++i) {
    const Bytes* slot = static_cast<size_t>(i) < slots.size() ? &slots[i] : nullptr;
    const uint32_t length = slot ? static_cast<uint32_t>(slot->size()) : 0;
    uint32_t stored = 0;
    if (length > 0) {
      // Room for length x 12 / 10 bytes, as the format's writer gives; never less than zlib's
      // bound, so that small incompressible slots fit too.
      const uint32_t capacity = std::max<uint32_t>(
          static_cast<uint32_t>(uint64_t{length} * 12 / 10), resource::ZlibDeflateBound(length));
      if (!TryResize(&scratch, capacity)) return false;
      stored = capacity;
      if (deflater.Deflate(scratch.data(), &stored, slot->data(), length) != 0) return false;
    }
    PutU32(&entries, length);
    PutU32(&entries, stored);
    entries.insert(entries.end(), scratch.begin(), scratch.begin() + stored);
    // A 100-byte slot deflated to 30 bytes adds 38 to total and 108 to sum: the 8-byte entry head
    // plus the stored or unpacked length.
    total += uint64_t{stored} + 8;
    sum += uint64_t{length} + 8;
  }
  out->clear();
  // Marker 1, and both sizes saturate at the 32-bit maximum.
  AppendBlockHeader({0, 1, 0, Saturated32(total), Saturated32(sum)}, out);
  out->insert(out->end(), entries.begin(), entries.end());
  return true;
}

// Returns how many slots were restored before the first bad entry; kSlotCount means all of them.
// Slots from the failing index on keep their old contents, only resized. Expects size to be at
// least kBlockHeaderSize.
int UnpackArchive(const uint8_t* block, size_t size, SlotContents* slots) {
  slots->resize(kSlotCount);
  size_t at = kBlockHeaderSize;
  for (int i = 0; i < kSlotCount; ++i) {
    // size - at never wraps, because at only grows by amounts bounded by the remaining bytes.
    if (size - at < 8) return i;
    const uint32_t length = LoadU32(block + at);
    const uint32_t stored = LoadU32(block + at + 4);
    at += 8;
    if (length == 0) {
      (*slots)[i].clear();
      (*slots)[i].shrink_to_fit();
      // An empty slot may still name stored bytes; they are skipped, clamped to what remains.
      at += std::min<size_t>(stored, size - at);
      continue;
    }
    // All three limits are checked before anything is allocated for the slot.
    if (stored > size - at || length > kMaxUnpackedSize || !DeflateCanReach(stored, length)) {
      return i;
    }
    Bytes content;
    if (!TryResize(&content, length)) return i;
    uint32_t produced = length;
    if (resource::ZlibInflate(content.data(), &produced, block + at, stored) != 0 ||
        produced != length) {
      return i;
    }
    (*slots)[i] = std::move(content);
    at += stored;
  }
  return kSlotCount;
}

// --- Containers -----------------------------------------------------------------------------

Bytes BuildContainer(const PendingBlocks& pending, int first, int last) {
  // Places only pending numbers in first..last, in ascending order, then writes their count at
  // offset 8.
  Bytes out = ContainerHead();
  uint32_t count = 0;
  for (int dno = first; dno <= last; ++dno) {
    if (!HasPending(pending, dno)) continue;
    PlaceBlock(&out, dno, pending[dno]);
    ++count;
  }
  StoreU32(out.data() + 8, count);
  return out;
}

ContainerCheck CheckContainer(const uint8_t* data, size_t size) {
  // Each check needs only its own bytes, so a 6-byte file with the right magic reports a bad
  // version, not damage.
  if (size < 4 || std::memcmp(data, kMagic, 4) != 0) return ContainerCheck::kBadMagic;
  if (size < 8 || LoadU32(data + 4) != kVersion) return ContainerCheck::kBadVersion;
  if (size < kFirstBlockPosition) return ContainerCheck::kDamaged;
  return ContainerCheck::kOk;
}

// True when a pending number already has a position in the old table.
bool AnyPendingInTable(const Bytes& container, const PendingBlocks& pending) {
  for (int dno = 1; dno <= kMaxDno; ++dno) {
    if (HasPending(pending, dno) && LoadU32(container.data() + kTablePosition + 4 * (dno - 1)) != 0)
      return true;
  }
  return false;
}

// Every pending block goes after the old ones in ascending number order, and each overwrites its
// table entry. The count word grows by the number placed, and offset 12 is reset to kTableEntries.
Bytes AppendToContainer(const Bytes& container, const PendingBlocks& pending) {
  Bytes out = container;
  uint32_t added = 0;
  for (int dno = 1; dno <= kMaxDno; ++dno) {
    if (!HasPending(pending, dno)) continue;
    PlaceBlock(&out, dno, pending[dno]);
    ++added;
  }
  StoreU32(out.data() + 8, LoadU32(container.data() + 8) + added);
  StoreU32(out.data() + 12, kTableEntries);
  return out;
}

ContainerCheck MergeIntoContainer(const Bytes& container, const PendingBlocks& pending, Bytes* out,
                                  int64_t* bad_dno) {
  // Every old block is walked and checked before anything is built.
  struct OldBlock {
    int dno;
    size_t at, size;  // the number word's position; number word + header + stored bytes
  };
  std::vector<OldBlock> blocks;
  // Any walking error returns before *out is touched, so a failed merge leaves the caller's output
  // as it was.
  for (size_t at = kFirstBlockPosition; at < container.size();) {
    if (container.size() - at < 4) return ContainerCheck::kDamaged;
    const uint32_t dno = LoadU32(container.data() + at);
    if (dno < 1 || dno > static_cast<uint32_t>(kMaxDno)) {
      *bad_dno = static_cast<int32_t>(dno);
      return ContainerCheck::kBadDno;
    }
    const size_t size = BlockSizeAt(container.data() + at + 4, container.size() - at - 4);
    if (size == 0) return ContainerCheck::kDamaged;
    blocks.push_back({static_cast<int>(dno), at, 4 + size});
    at += 4 + size;
  }
  // Keeps the old head up to the table, then starts a zeroed table; entries are set only for
  // blocks written below.
  Bytes merged(container.begin(), container.begin() + kTablePosition);
  merged.resize(kFirstBlockPosition, 0);
  std::vector<bool> written(kMaxDno + 1, false);
  // Old blocks keep their file order, and a pending block takes the place of the old block with
  // its number.
  for (const OldBlock& b : blocks) {
    if (HasPending(pending, b.dno)) {
      PlaceBlock(&merged, b.dno, pending[b.dno]);
    } else {
      // An old block is copied whole, number word included, and its table entry is pointed at the
      // new offset.
      StoreU32(merged.data() + kTablePosition + 4 * (b.dno - 1),
               static_cast<uint32_t>(merged.size()));
      merged.insert(merged.end(), container.begin() + b.at, container.begin() + b.at + b.size);
    }
    // If a number appears twice in the file, both copies are written and the table keeps the later
    // one.
    written[b.dno] = true;
  }
  uint32_t added = 0;
  for (int dno = 1; dno <= kMaxDno; ++dno) {
    if (!HasPending(pending, dno) || written[dno]) continue;
    PlaceBlock(&merged, dno, pending[dno]);
    ++added;
  }
  // The count grows only by newly placed numbers, since replaced ones were already counted.
  StoreU32(merged.data() + 8, LoadU32(container.data() + 8) + added);
  StoreU32(merged.data() + 12, kTableEntries);
  *out = std::move(merged);
  return ContainerCheck::kOk;
}

BlockLookup FindBlock(const uint8_t* data, size_t size, int dno, FoundBlock* out) {
  switch (CheckContainer(data, size)) {
    case ContainerCheck::kBadMagic:
      return BlockLookup::kBadMagic;
    case ContainerCheck::kBadVersion:
      return BlockLookup::kBadVersion;
    case ContainerCheck::kOk:
      break;
    default:
      return BlockLookup::kDamaged;
  }
  // Numbers outside the table are reported as missing, not damaged.
  if (dno < 1 || dno > kMaxDno) return BlockLookup::kMissing;
  const uint32_t position = LoadU32(data + kTablePosition + 4 * (dno - 1));
  if (position == 0) return BlockLookup::kMissing;
  // The position must leave room for the 4-byte number word inside the data.
  if (position > size || size - position < 4) return BlockLookup::kDamaged;
  const size_t block_size = BlockSizeAt(data + position + 4, size - position - 4);
  if (block_size == 0) return BlockLookup::kDamaged;
  out->block = data + position + 4;
  out->size = block_size;
  out->header = ReadBlockHeader(out->block);
  return BlockLookup::kOk;
}

// Walks a group's payload one variable block at a time, and *at advances only on kOk. scratch is
// the largest unpacked size the caller can take, so a sub-block claiming more counts as damaged.
SubBlockCheck NextSubBlock(const uint8_t* payload, size_t size, size_t* at, uint32_t scratch,
                           FoundBlock* sub) {
  if (*at >= size) return SubBlockCheck::kEnd;
  const size_t block_size = BlockSizeAt(payload + *at, size - *at);
  if (block_size == 0) return SubBlockCheck::kDamaged;
  sub->block = payload + *at;
  sub->size = block_size;
  sub->header = ReadBlockHeader(sub->block);
  if (sub->header.kind != static_cast<uint8_t>(BlockKind::kVariable) ||
      sub->header.unpacked > scratch) {
    return SubBlockCheck::kDamaged;
  }
  *at += block_size;
  return SubBlockCheck::kOk;
}

// Group payloads are copied as stored, since their sub-blocks are packed one by one. Variables are
// unpacked with snappy and layers with zlib.
UnpackResult UnpackBlockPayload(const FoundBlock& found, Bytes* out) {
  const uint8_t* stored = found.block + kBlockHeaderSize;
  const size_t stored_size = found.size - kBlockHeaderSize;
  const uint32_t unpacked = found.header.unpacked;
  switch (static_cast<BlockKind>(found.header.kind)) {
    case BlockKind::kGroup:
      if (!TryResize(out, stored_size)) return UnpackResult::kOutOfMemory;
      std::copy(stored, stored + stored_size, out->begin());
      return UnpackResult::kOk;
    case BlockKind::kVariable: {
      // The stream names its own length: more than U does not fit the buffer of U bytes.
      size_t claimed = 0;
      if (resource::SnappyUncompressedLength(stored, stored_size, &claimed) != 0 ||
          claimed > unpacked || !SnappyCanReach(stored_size, claimed)) {
        return UnpackResult::kCodecFailed;
      }
      // This limit is checked after the codec-reach test, so an absurd claim reports a codec
      // failure rather than too large.
      if (claimed > kMaxUnpackedSize) return UnpackResult::kTooLarge;
      if (!TryResize(out, claimed)) return UnpackResult::kOutOfMemory;
      size_t length = claimed;
      if (resource::SnappyUncompress(stored, stored_size, out->data(), &length) != 0)
        return UnpackResult::kCodecFailed;
      out->resize(length);
      return UnpackResult::kOk;
    }
    case BlockKind::kLayer: {
      // For a layer, the header's unpacked size is the only size known, so it is bounded before
      // allocation.
      if (unpacked > kMaxUnpackedSize) return UnpackResult::kTooLarge;
      if (!DeflateCanReach(stored_size, unpacked)) return UnpackResult::kCodecFailed;
      if (!TryResize(out, unpacked)) return UnpackResult::kOutOfMemory;
      uint32_t length = unpacked;
      if (stored_size > std::numeric_limits<uint32_t>::max() ||
          resource::ZlibInflate(out->data(), &length, stored, static_cast<uint32_t>(stored_size)) !=
              0) {
        return UnpackResult::kCodecFailed;
      }
      out->resize(length);
      return UnpackResult::kOk;
    }
  }
  // A kind byte naming none of the three switched kinds ends here.
  return UnpackResult::kCodecFailed;
}

}  // namespace corvane::save
