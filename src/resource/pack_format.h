// The ".qpf" pack archive format, shared by the runtime's pack reader and the pack builder:
// header, index entries with scrambled names, entry descriptors, and a writer that lays out a
// whole pack in memory.
//
//   header (32 bytes): "QPF\0", version (i32), entry count (u32), index size (u32), 16 reserved
//   index (at 32): entries back to back:
//     hash u32 | scrambled length u8 | scrambled name (L bytes) | type u8 |
//     compression u8 | uncompressed size u32 | stored size u32 | data position u64 | checksum u32
//   data area: per entry the stored bytes, then its repair record
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource::pack {

constexpr size_t kHeaderSize = 32;
constexpr int32_t kCurrentVersion = 555;
constexpr int32_t kMinimumVersion = 234;
constexpr size_t kEntryFixedSize = 27;  // every entry field but the name
constexpr size_t kDescriptorSize = 21;  // compression byte to checksum
constexpr size_t kMaxNameLength = 255;
constexpr uint8_t kNameKey = 0xA7;  // K: each stored name byte is ~(byte ^ K)

constexpr uint8_t kStored = 0;
constexpr uint8_t kZlib = 1;

bool HasMagic(const uint8_t* header4);

// The length permutation P: the identity with fixed pairs of positions swapped. The real length
// of a stored length byte s is P[255 - s].
const uint8_t* LengthPermutation();
size_t DecodeNameLength(uint8_t stored);
uint8_t EncodeNameLength(size_t length);  // length 0..255
void UnscrambleName(const uint8_t* stored, size_t length, std::string* name);
void ScrambleName(std::string_view name, uint8_t* stored);

struct PackHeader {
  int32_t version = 0;
  uint32_t entry_count = 0;
  uint32_t index_size = 0;
};
// False when the 32 bytes do not start with the magic.
bool ParseHeader(const uint8_t* bytes, PackHeader* out);

struct EntryDescriptor {
  uint8_t compression = kStored;
  uint32_t uncompressed_size = 0;
  uint32_t stored_size = 0;
  uint64_t data_position = 0;
  uint32_t checksum = 0;
};
void ParseDescriptor(const uint8_t* bytes, EntryDescriptor* out);  // kDescriptorSize bytes

struct IndexEntry {
  uint32_t hash = 0;
  uint32_t offset = 0;  // of the entry in the index; its length byte is at 32 + offset + 4
  std::string name;     // unscrambled
  uint8_t type = 0;
  EntryDescriptor descriptor;
};

// Position, relative to the pack start, of an entry's length byte and of its compression byte.
inline uint64_t LengthBytePosition(uint32_t index_offset) {
  return kHeaderSize + index_offset + 4;
}

enum class IndexStatus { kOk, kEntryOutsideIndex };
// Walks entry_count entries of an index buffer. An entry (its name or fixed fields) that runs
// past index_size stops the walk with kEntryOutsideIndex; nothing past the buffer is read. The
// visitor gets each entry in index order and may return false to stop early.
template <typename Visit>
IndexStatus WalkIndex(const uint8_t* index, size_t index_size, uint32_t entry_count, Visit&& visit);

// --- Writing -----------------------------------------------------------------------------------

struct PackInput {
  std::string name;  // as the engine requests it: lower case, "\" separators, code page 932
  std::vector<uint8_t> data;
  uint8_t type = 0;  // FileType code
};

struct PackWriteOptions {
  bool compress = true;  // zlib where that makes an entry smaller
  bool repair = true;    // repair records with parity
  int32_t version = kCurrentVersion;
};

// Lays out a whole pack. False with a message in *error for an empty or over-long name, a name
// given twice, or an entry too large for the format.
bool WritePack(const std::vector<PackInput>& files, const PackWriteOptions& options,
               std::vector<uint8_t>* out, std::string* error);

// A name as packs store it: ASCII letters lower-cased and "/" turned into "\", two-byte
// characters kept whole.
std::string PackEntryName(std::string_view name);

// --- Embedded pack -----------------------------------------------------------------------------
//
// A pack appended to the runtime executable:
//   program bytes (R of them) | "QVER" | X u32 | screen-saver flag u32 | pack (at R + X) | trailer
// The trailer is the last 8 bytes of the file: R u32 | "QVRS". Without the trailer the program
// carries no pack (the placeholder value 4 of R means the same); R = 0 marks a broken build.

constexpr size_t kEmbedHeaderSize = 12;
constexpr size_t kEmbedTrailerSize = 8;
constexpr uint32_t kNoEmbeddedPack = 4;

// Reads the trailer of a program file's last 8 bytes; false when there is none.
bool ParseEmbedTrailer(const uint8_t* last8, uint32_t* r);

// program + header + pack + trailer. False when the program already carries a pack or would
// put the pack beyond 4 GB.
bool AppendPackToProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack,
                         bool screen_saver, std::vector<uint8_t>* out, std::string* error);

// --- Template implementation ------------------------------------------------------------------

bool ParseIndexEntry(const uint8_t* index, size_t index_size, size_t offset, IndexEntry* out,
                     size_t* next);

template <typename Visit>
IndexStatus WalkIndex(const uint8_t* index, size_t index_size, uint32_t entry_count,
                      Visit&& visit) {
  size_t offset = 0;
  IndexEntry entry;
  for (uint32_t i = 0; i < entry_count; ++i) {
    size_t next = 0;
    if (!ParseIndexEntry(index, index_size, offset, &entry, &next)) {
      return IndexStatus::kEntryOutsideIndex;
    }
    if (!visit(entry)) break;
    offset = next;
  }
  return IndexStatus::kOk;
}

}  // namespace corvane::resource::pack
