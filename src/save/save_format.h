// The save data layout shared by save files (".sd") and memory save slots: the container (magic
// "QVSD", version 480, a table of 1024 block positions, the blocks), the block kinds with their
// codecs (variables: snappy; layers: zlib level 9; the memory-slot archive's entries: zlib level
// 1) and their payloads. Everything here works on byte buffers; the commands do the I/O.
//
// A save file is outside input: every position, size, count and dimension read from one is
// checked against the data before use, and sizes are limited before anything is allocated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::save {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kVersion = 480;
constexpr uint32_t kTableEntries = 1024;
constexpr size_t kTablePosition = 16;
constexpr size_t kFirstBlockPosition = kTablePosition + 4 * kTableEntries;  // 4112
constexpr int kMaxDno = 1024;
// The block number that holds the snapshot of all memory save slots.
constexpr int kArchiveDno = 1024;
constexpr int kSlotCount = 500;
constexpr size_t kBlockHeaderSize = 12;
constexpr uint32_t kLayerRecordSize = 1680;
constexpr size_t kLayerWidthOffset = 136, kLayerHeightOffset = 140;
constexpr uint32_t kMaxVariableData = 40000000;
constexpr uint32_t kMaxSavedTextLength = 4096;
constexpr int kMaxSavedDimensions = 8;
// No block payload, archive entry or slot is unpacked into more than this: the largest a layer
// of 8192 x 8192 pixels needs, with its record.
constexpr uint64_t kMaxUnpackedSize = 8 + kLayerRecordSize + 8192ull * 4 * 8192;

enum class BlockKind : uint8_t { kVariable = 0, kLayer = 1, kGroup = 2 };

struct BlockHeader {
  uint8_t kind = 0;
  uint8_t marker = 1;     // always written as 1, not checked
  uint16_t variable = 0;  // variable blocks: the number saved from
  uint32_t stored = 0;    // S; for the archive: its total
  uint32_t unpacked = 0;  // U; for the archive: its sum
};
BlockHeader ReadBlockHeader(const uint8_t* p);
void AppendBlockHeader(const BlockHeader& h, Bytes* out);

// --- Variables ------------------------------------------------------------------------------

// A variable's contents as the store holds them (a view of vm::VariableView's fields).
struct VariableContents {
  uint8_t type = 0;  // 1 integer, 2 real, 3 string
  uint8_t dim_count = 0;
  const uint32_t* dims = nullptr;
  int64_t element_count = 0;
  const int64_t* ints = nullptr;
  const double* reals = nullptr;
  const std::string* texts = nullptr;
};

// The uncompressed payload of the whole variable (whole) or of one element.
void BuildVariablePayload(const VariableContents& v, bool whole, int64_t element, Bytes* out);
// A variable block: header and the payload compressed with snappy. False when the compressed
// buffer cannot be had.
bool BuildVariableBlock(uint16_t variable_number, const Bytes& payload, Bytes* out);
// What a group counts for one whole variable in its uncompressed-size field.
uint64_t EstimatedVariableSize(const VariableContents& v);
// A group block from whole-variable blocks (each with its estimate).
void BuildGroupBlock(const std::vector<Bytes>& sub_blocks, uint64_t estimate_sum, Bytes* out);

// A parsed variable payload; every field was checked to lie inside the payload.
struct SavedVariable {
  uint32_t type = 0;
  uint32_t dim_count = 0;
  uint32_t dims[kMaxSavedDimensions] = {};
  uint32_t data_size = 0;
  const uint8_t* data = nullptr;  // data_size bytes
};
// The checks of a restore, in the order it makes them: the type against the target's (1..3
// but another: kWrongType; any other value: kBadType), the dimension count (0..8, else
// kBadDimensions), the data size (at most 40,000,000, else kTooLarge); kDamaged when a field or
// the data runs past the payload.
enum class PayloadCheck { kOk, kWrongType, kBadType, kBadDimensions, kTooLarge, kDamaged };
PayloadCheck ParseVariablePayload(const uint8_t* payload, size_t size, uint8_t target_type,
                                  SavedVariable* out);

// --- Layers ---------------------------------------------------------------------------------

// The uncompressed layer payload: record size, pixel size, the 1680-byte snapshot (width and
// height filled in), the pixel rows.
void BuildLayerPayload(int32_t width, int32_t height, const uint8_t* pixels, Bytes* out);
// A layer block: header and the payload compressed with zlib at level 9.
bool BuildLayerBlock(const Bytes& payload, Bytes* out);

struct SavedLayer {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;  // width x 4 x height bytes
};
enum class LayerCheck { kOk, kBadRecordSize, kTooWide, kDamaged };
LayerCheck ParseLayerPayload(const uint8_t* payload, size_t size, SavedLayer* out);

// --- Memory slots and their archive ---------------------------------------------------------

using SlotContents = std::vector<Bytes>;  // kSlotCount entries, empty = an empty slot

// The archive block (kind 0) of every slot, each compressed with zlib level 1. False when
// compression ran out of memory.
bool BuildArchiveBlock(const SlotContents& slots, Bytes* out);
// Unpacks the archive block (header included) into *slots, slot by slot in order. Returns the
// number of slots restored, in slot order; less than kSlotCount when an entry is damaged (that
// slot and the ones after it keep their content). A slot is replaced only by complete content.
int UnpackArchive(const uint8_t* block, size_t size, SlotContents* slots);

// --- Containers -----------------------------------------------------------------------------

// The pending blocks by block number (index 1..1024; index 0 unused); an empty one is absent.
using PendingBlocks = std::vector<Bytes>;

// A new container holding the pending blocks of numbers first..last (ascending).
Bytes BuildContainer(const PendingBlocks& pending, int first, int last);

enum class ContainerCheck { kOk, kBadMagic, kBadVersion, kDamaged, kBadDno };
// The magic and version of an existing container (108030, 108040), and that its header and
// table are all there.
ContainerCheck CheckContainer(const uint8_t* data, size_t size);

// Whether a pending number already has a block in the container (decides append or merge).
bool AnyPendingInTable(const Bytes& container, const PendingBlocks& pending);
// The old container with the pending blocks appended (ascending) and the table and count
// rewritten.
Bytes AppendToContainer(const Bytes& container, const PendingBlocks& pending);
// The container rewritten: old blocks in their old order, each replaced by the pending block of
// its number; then the new numbers ascending. Walks every old block first: kDamaged when a block
// runs past the data, kBadDno (with the number in *bad_dno) for a number outside 1..1024;
// *out is then untouched.
ContainerCheck MergeIntoContainer(const Bytes& container, const PendingBlocks& pending, Bytes* out,
                                  int64_t* bad_dno);

// Finds the block of a number: its header and payload bytes. The archive (kArchiveDno) is
// returned whole (header and entries).
enum class BlockLookup { kOk, kBadMagic, kBadVersion, kMissing, kDamaged };
struct FoundBlock {
  BlockHeader header;
  const uint8_t* block = nullptr;  // the header
  size_t size = 0;                 // header + stored bytes
};
BlockLookup FindBlock(const uint8_t* data, size_t size, int dno, FoundBlock* out);

// The next sub-block of a group payload, at *at (moved past it): kEnd after the last one;
// kDamaged when it runs past the payload, is not a variable block, or needs more room than the
// group's scratch size (its U).
enum class SubBlockCheck { kOk, kEnd, kDamaged };
SubBlockCheck NextSubBlock(const uint8_t* payload, size_t size, size_t* at, uint32_t scratch,
                           FoundBlock* sub);

// Unpacks a found block's payload by its kind: variable blocks with snappy, layer blocks with
// zlib, into at most U bytes; a group's payload (its sub-blocks) is copied as stored.
// kCodecFailed: the data does not unpack; kTooLarge: U is beyond what any block can hold.
enum class UnpackResult { kOk, kCodecFailed, kTooLarge, kOutOfMemory };
UnpackResult UnpackBlockPayload(const FoundBlock& found, Bytes* out);

}  // namespace corvane::save
