/*
 * Reads and writes the pack layout. A header with the "QPF" magic is followed by an index of
 * variable-length entries and then each entry's stored bytes with its repair record. Names are
 * kept scrambled, and their lengths pass through a byte permutation. WritePack builds a whole pack
 * in memory. AppendPackToProgram wraps a pack between an embed header and a trailer at the end of
 * a program file. The parse functions undo what WritePack writes.
 */
#include "resource/pack_format.h"

#include <array>
#include <cstring>
#include <set>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "resource/codecs/zlib_codec.h"
#include "resource/game_names.h"
#include "resource/pack_integrity.h"

namespace corvane::resource::pack {
namespace {

// Pairs of positions swapped in the identity to form P. Changing them changes the format.
constexpr uint8_t kSwappedPairs[][2] = {
    {1, 254},  {2, 97},   {5, 130},   {12, 200},  {33, 66},
    {48, 171}, {77, 188}, {100, 155}, {123, 241}, {160, 222},
};

// The identity with each listed pair swapped. It is built once by LengthPermutation on first call.
std::array<uint8_t, 256> BuildPermutation() {
  std::array<uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  for (const auto& pair : kSwappedPairs) std::swap(p[pair[0]], p[pair[1]]);
  return p;
}

void StoreU64(uint8_t* p, uint64_t v) {
  // Low 32 bits at p, high 32 bits at p + 4.
  StoreU32(p, static_cast<uint32_t>(v));
  StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace

bool HasMagic(const uint8_t* header4) {
  return std::memcmp(header4, "QPF\0", 4) == 0;
}

const uint8_t* LengthPermutation() {
  static const std::array<uint8_t, 256> permutation = BuildPermutation();
  return permutation.data();
}

// The stored byte s decodes to P[255 - s]. A length L that no pair moves is stored as 255 - L and
// reads back as L.
size_t DecodeNameLength(uint8_t stored) {
  return LengthPermutation()[255 - stored];
}

// P is its own inverse (it only swaps pairs), so P[length] is the position that decodes to it.
uint8_t EncodeNameLength(size_t length) {
  return static_cast<uint8_t>(255 - LengthPermutation()[length & 0xFF]);
}

void UnscrambleName(const uint8_t* stored, size_t length, std::string* name) {
  name->resize(length);
  for (size_t i = 0; i < length; ++i) {
    (*name)[i] = static_cast<char>(static_cast<uint8_t>(~stored[i]) ^ kNameKey);
  }
}

void ScrambleName(std::string_view name, uint8_t* stored) {
  for (size_t i = 0; i < name.size(); ++i) {
    stored[i] = static_cast<uint8_t>(~(static_cast<uint8_t>(name[i]) ^ kNameKey));
  }
}

bool ParseHeader(const uint8_t* bytes, PackHeader* out) {
  // Reads the 16 header bytes: magic, version, entry count and index size, four bytes each.
  // Without the magic, out is left untouched.
  if (!HasMagic(bytes)) return false;
  out->version = LoadI32(bytes + 4);
  out->entry_count = LoadU32(bytes + 8);
  out->index_size = LoadU32(bytes + 12);
  return true;
}

void ParseDescriptor(const uint8_t* bytes, EntryDescriptor* out) {
  // A descriptor is the compression byte, the uncompressed size, the stored size, an 8-byte data
  // position and a checksum, in that order.
  out->compression = bytes[0];
  out->uncompressed_size = LoadU32(bytes + 1);
  out->stored_size = LoadU32(bytes + 5);
  out->data_position = LoadU64(bytes + 9);
  out->checksum = LoadU32(bytes + 17);
}

bool ParseIndexEntry(const uint8_t* index, size_t index_size, size_t offset, IndexEntry* out,
                     size_t* next) {
  // The offset is checked first so that index_size - offset cannot wrap. Five bytes (hash and
  // length byte) must be present before the name length is known.
  if (offset > index_size || index_size - offset < 5) return false;
  const uint8_t* p = index + offset;
  size_t length = DecodeNameLength(p[4]);
  // The full entry (fixed part plus name) must lie inside the index. On false, nothing is written
  // to out or next.
  if (index_size - offset < kEntryFixedSize + length) return false;
  out->hash = LoadU32(p);
  out->offset = static_cast<uint32_t>(offset);
  UnscrambleName(p + 5, length, &out->name);
  out->type = p[5 + length];
  ParseDescriptor(p + 6 + length, &out->descriptor);
  *next = offset + kEntryFixedSize + length;
  return true;
}

std::string PackEntryName(std::string_view name) {
  // For example, "CG/Title.PNG" becomes "cg\title.png".
  return LowerAsciiName(ReplaceSingleByte(name, '/', '\\'));
}

bool WritePack(const std::vector<PackInput>& files, const PackWriteOptions& options,
               std::vector<uint8_t>* out, std::string* error) {
  struct Prepared {
    std::vector<uint8_t> stored;
    uint8_t compression = kStored;
    std::vector<uint8_t> repair;
  };
  // Duplicates are found byte for byte on the names as given, not on PackEntryName forms. The
  // views point into files, which outlives the set.
  std::set<std::string_view> seen;
  std::vector<Prepared> prepared(files.size());
  ZlibDeflater deflater(9);
  uint64_t index_size = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const PackInput& f = files[i];
    if (f.name.empty() || f.name.size() > kMaxNameLength) {
      *error = "entry name is empty or longer than 255 bytes: " + f.name;
      return false;
    }
    if (!seen.insert(f.name).second) {
      *error = "entry name given twice: " + f.name;
      return false;
    }
    if (f.data.size() > 0xFFFFFFF0u) {
      *error = "entry too large for the format: " + f.name;
      return false;
    }
    Prepared& p = prepared[i];
    uint32_t size = static_cast<uint32_t>(f.data.size());
    if (options.compress && size > 0) {
      std::vector<uint8_t> packed(ZlibDeflateBound(size));
      uint32_t packed_size = static_cast<uint32_t>(packed.size());
      // Compressed bytes are kept only when deflate succeeds and is strictly smaller. Otherwise,
      // and for empty files, the data is stored as it is.
      if (deflater.Deflate(packed.data(), &packed_size, f.data.data(), size) == kZlibOk &&
          packed_size < size) {
        packed.resize(packed_size);
        p.stored = std::move(packed);
        p.compression = kZlib;
      }
    }
    if (p.compression == kStored) p.stored = f.data;
    // The repair record covers the stored (possibly compressed) bytes and is written after them,
    // outside stored_size.
    p.repair = BuildRepairRecord(p.stored.data(), p.stored.size(), options.repair);
    index_size += kEntryFixedSize + f.name.size();
  }
  if (index_size > 0xFFFFFFFFu) {
    *error = "index too large";
    return false;
  }

  // Header and index are sized in the first pass, so the index is reserved here and each entry's
  // data is appended after it.
  out->assign(kHeaderSize + index_size, 0);
  std::memcpy(out->data(), "QPF\0", 4);
  StoreU32(out->data() + 4, static_cast<uint32_t>(options.version));
  StoreU32(out->data() + 8, static_cast<uint32_t>(files.size()));
  StoreU32(out->data() + 12, static_cast<uint32_t>(index_size));
  size_t entry_pos = kHeaderSize;
  for (size_t i = 0; i < files.size(); ++i) {
    const PackInput& f = files[i];
    Prepared& p = prepared[i];
    // The first entry's data starts at kHeaderSize + index_size; each later one follows the
    // previous entry's data and repair record.
    uint64_t data_pos = out->size();
    uint8_t* e = out->data() + entry_pos;
    size_t len = f.name.size();
    // Entry layout matching ParseIndexEntry: name hash, encoded length, scrambled name, type, then
    // the descriptor. The checksum hashes the stored bytes.
    StoreU32(e, MurmurHash2(f.name.data(), len));
    e[4] = EncodeNameLength(len);
    ScrambleName(f.name, e + 5);
    e[5 + len] = f.type;
    e[6 + len] = p.compression;
    StoreU32(e + 7 + len, static_cast<uint32_t>(f.data.size()));
    StoreU32(e + 11 + len, static_cast<uint32_t>(p.stored.size()));
    StoreU64(e + 15 + len, data_pos);
    StoreU32(e + 23 + len, MurmurHash2(p.stored.data(), p.stored.size()));
    entry_pos += kEntryFixedSize + len;
    out->insert(out->end(), p.stored.begin(), p.stored.end());
    out->insert(out->end(), p.repair.begin(), p.repair.end());
    // Frees this entry's buffers once they are copied.
    p = Prepared{};
  }
  return true;
}

bool ParseEmbedTrailer(const uint8_t* last8, uint32_t* r) {
  if (std::memcmp(last8 + 4, "QVRS", 4) != 0) return false;
  *r = LoadU32(last8);
  return true;
}

bool AppendPackToProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack,
                         bool screen_saver, std::vector<uint8_t>* out, std::string* error) {
  uint32_t existing = 0;
  if (program.size() >= kEmbedTrailerSize &&
      ParseEmbedTrailer(program.data() + program.size() - kEmbedTrailerSize, &existing)) {
    *error = "the program already carries a pack";
    return false;
  }
  // A program no larger than kNoEmbeddedPack is refused, so the offset in the trailer is always
  // above it.
  if (program.size() + kEmbedHeaderSize > 0xFFFFFFFFu || program.size() <= kNoEmbeddedPack) {
    *error = "the program file is too large or too small to carry a pack";
    return false;
  }
  // The trailer points back to the embed header. For a 1000-byte program, the header starts at
  // 1000, the pack at 1000 + kEmbedHeaderSize, and the trailer stores 1000.
  uint32_t r = static_cast<uint32_t>(program.size());
  uint8_t header[kEmbedHeaderSize];
  std::memcpy(header, "QVER", 4);
  StoreU32(header + 4, kEmbedHeaderSize);
  StoreU32(header + 8, screen_saver ? 1 : 0);
  uint8_t trailer[kEmbedTrailerSize];
  StoreU32(trailer, r);
  std::memcpy(trailer + 4, "QVRS", 4);
  out->clear();
  out->reserve(program.size() + kEmbedHeaderSize + pack.size() + kEmbedTrailerSize);
  out->insert(out->end(), program.begin(), program.end());
  out->insert(out->end(), header, header + kEmbedHeaderSize);
  out->insert(out->end(), pack.begin(), pack.end());
  out->insert(out->end(), trailer, trailer + kEmbedTrailerSize);
  return true;
}

}  // namespace corvane::resource::pack
