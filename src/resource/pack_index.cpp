/*
 * Keeps one process-wide PackState that every function here reads and changes. DetectEmbeddedPack
 * may first mark a pack appended to the program file. LoadPackIndex then registers either that
 * pack or the .qpf files found under the game folder. IndexLoader reads each registered pack's
 * index into three parallel vectors (hash, pack number, length-byte position) and sorts them by
 * hash. FindPackEntry binary-searches those hashes, confirms the name by reading it from the pack
 * file and fills the request's pack fields; ReadPackEntry then uses those fields to read, check,
 * repair and inflate the entry's bytes.
 */
#include "resource/pack_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "platform/encoding.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resource/codecs/zlib_codec.h"
#include "resource/game_files.h"
#include "resource/game_names.h"
#include "resource/pack_format.h"
#include "resource/pack_integrity.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"

namespace corvane::resource {
namespace {

constexpr runtime::ErrorId kReadFailed = 104010;
constexpr runtime::ErrorId kOutOfMemory = 104030;
constexpr runtime::ErrorId kDamagedEntry = 104100;
constexpr runtime::ErrorId kOldVersion = 104120;
constexpr runtime::ErrorId kTooManyPacks = 104130;
constexpr runtime::ErrorId kTooManyEntries = 104140;
constexpr runtime::ErrorId kDuplicateEntry = 104150;
constexpr runtime::ErrorId kInflateFailed = 106010;
constexpr runtime::ErrorId kInflateBuffer = 900040;
constexpr runtime::ErrorId kPackNotOpenable = 901040;

// zlib cannot expand data by more than about 1032:1; a larger claimed size marks a damaged entry
// instead of a huge allocation.
constexpr uint64_t kMaxInflateRatio = 1040;

// base is 0 for packs found in folders and the embedded pack's offset for the program file.
struct RegisteredPack {
  std::string name;       // for messages (code page 932)
  std::string host_path;  // for opening
  uint64_t base = 0;      // position of the pack in the file
  bool is_update = false;
};

// hashes, pack_numbers and length_positions are parallel: one slot per index entry, the same slot
// number in each vector. The slot a request holds means the position after SortByHash.
struct PackState {
  std::vector<RegisteredPack> packs;
  int64_t registered_entries = 0;
  // The global index, sorted by hash after loading.
  std::vector<uint32_t> hashes;
  std::vector<uint8_t> pack_numbers;
  std::vector<uint32_t> length_positions;
  bool pack_mode = false;
  bool embedded = false;
  bool screen_saver = false;
  std::string program_path;
  uint64_t embedded_base = 0;
  std::string last_unopenable;
};

// A function-local static, so the state is built on first use; ResetPacks assigns a fresh one.
PackState& P() {
  static PackState state;
  return state;
}

// An open pack: positions are relative to the pack start; the end is the file's end.
class PackFile {
 public:
  // Fails when the file is shorter than base, so Size() below never underflows.
  bool Open(const RegisteredPack& pack) {
    base_ = pack.base;
    return file_.Open(pack.host_path) && file_.Size() >= base_;
  }
  uint64_t Size() const { return file_.Size() - base_; }
  // Checks pos before subtracting, so pos + size cannot overflow. With Size() 100, pos 90 and size
  // 20, the test 20 > 10 rejects the read.
  bool ReadExact(uint64_t pos, void* dst, size_t size) const {
    if (pos > Size() || size > Size() - pos) return false;
    return file_.ReadAt(base_ + pos, dst, size) == size;
  }
  // Clamps the read to the pack's end and returns how many bytes came back, possibly fewer than
  // asked.
  size_t ReadSome(uint64_t pos, void* dst, size_t size) const {
    if (pos >= Size()) return 0;
    return file_.ReadAt(base_ + pos, dst, std::min<uint64_t>(size, Size() - pos));
  }

 private:
  platform::RandomAccessFile file_;
  uint64_t base_ = 0;
};

// The repair record right after an entry's stored bytes, read in order from the pack.
class PackRepairSource : public RepairRecordSource {
 public:
  // Holds a reference to the PackFile, so it must not outlive the file it reads from.
  PackRepairSource(const PackFile& file, uint64_t pos) : file_(file), pos_(pos) {}
  bool Read(void* dst, size_t size) override {
    if (!file_.ReadExact(pos_, dst, size)) return false;
    pos_ += size;
    return true;
  }

 private:
  const PackFile& file_;
  uint64_t pos_;
};

void ShowIndexFailure() {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
              Sjis("パックファイルの調査に失敗しました。").c_str());
}

// Matches exactly "update" + one digit 1..9 + ".qpf", ignoring case: "Update3.QPF" has 6 + 1 + 4 =
// 11 characters. The digit later indexes the updates array.
bool IsUpdatePackFile(std::string_view file_name) {
  return file_name.size() == 11 && EqualsNoCase(file_name.substr(0, 6), "update") &&
         file_name[6] >= '1' && file_name[6] <= '9' && EqualsNoCase(file_name.substr(7), ".qpf");
}

// 0 registered or silently ignored (no magic); -1 after the failure was reported. A failing
// update pack is reported without stopping the run.
int RegisterPack(RegisteredPack pack) {
  // A failing ordinary pack stops start-up; an update pack's failure is reported as non-fatal.
  const bool fatal = !pack.is_update;
  PackState& s = P();
  PackFile file;
  uint8_t header[pack::kHeaderSize];
  if (!file.Open(pack)) {
    runtime::ReportSystemError(kPackNotOpenable, fatal, {pack.name});
    return -1;
  }
  pack::PackHeader h;
  // A short read or a missing magic skips the file silently and still returns 0.
  if (!file.ReadExact(0, header, sizeof header) || !pack::ParseHeader(header, &h)) return 0;
  if (h.version < pack::kMinimumVersion) {
    runtime::ReportSystemError(kOldVersion, fatal, {pack.name});
    return -1;
  }
  // The sum of header entry counts must stay below kMaxPackEntries; it is checked before the pack
  // is counted.
  if (s.registered_entries + h.entry_count >= kMaxPackEntries) {
    runtime::ReportSystemError(kTooManyEntries, fatal, {kMaxPackEntries});
    return -1;
  }
  // With 100 slots, the 100th registration fails, so pack numbers fit the uint8_t stored per slot.
  if (static_cast<int>(s.packs.size()) + 1 >= kPackTableSlots) {
    runtime::ReportSystemError(kTooManyPacks, fatal, {kPackTableSlots});
    return -1;
  }
  s.registered_entries += h.entry_count;
  s.packs.push_back(std::move(pack));
  return 0;
}

// Breadth-first walk of the game folder and its "pac" sub-folder. Update packs are held back and
// registered last, in the order 1 to 9.
int DiscoverPacks() {
  struct Folder {
    std::string host;
    std::string game;  // code page 932, "\" separators
    int depth;
  };
  std::string root = GameFolder().empty() ? "." : GameFolder();
  // The queue grows while it is walked, so it is indexed rather than iterated.
  std::vector<Folder> queue = {{root, ".", 1}};
  RegisteredPack updates[10];
  for (size_t q = 0; q < queue.size(); ++q) {
    // Copied by value because push_back below may reallocate the queue and invalidate a reference.
    Folder folder = queue[q];
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder.host, &entries)) continue;
    for (const auto& e : entries) {
      if (e.name == "." || e.name == "..") continue;
      std::string game_name = platform::Utf8ToCp932Lossy(e.name);
      std::string host = platform::JoinPath(folder.host, e.name);
      if (e.is_directory) {
        // Only folders named "pac" directly under the root are entered; deeper folders are
        // skipped.
        if (folder.depth <= 1 && EqualsNoCase(game_name, "pac")) {
          queue.push_back({host, folder.game + "\\" + game_name, folder.depth + 1});
        }
        continue;
      }
      if (game_name.size() < 4 || !EqualsNoCase(game_name.substr(game_name.size() - 4), ".qpf")) {
        continue;
      }
      // For example ".\pac\Data.qpf" becomes ".\pac\data.qpf", the name used in messages.
      RegisteredPack pack{LowerAsciiName(folder.game + "\\" + game_name), host, 0, false};
      if (IsUpdatePackFile(game_name)) {
        pack.is_update = true;
        // A later update file with the same digit replaces the one held.
        updates[game_name[6] - '0'] = std::move(pack);
      } else if (RegisterPack(std::move(pack)) != 0) {
        return -1;
      }
    }
  }
  // Update packs are registered after every ordinary pack, so they load later and CheckDuplicate
  // lets them replace earlier entries. Their failures do not stop the walk.
  for (int i = 1; i <= 9; ++i) {
    if (!updates[i].host_path.empty()) RegisterPack(std::move(updates[i]));
  }
  return 0;
}

// The stored name of the entry whose length byte is at pos, from the pack file.
bool ReadStoredName(const PackFile& file, uint32_t pos, std::string* name) {
  // Room for the length byte and the longest name; the name is returned still scrambled.
  uint8_t buffer[1 + pack::kMaxNameLength];
  size_t got = file.ReadSome(pos, buffer, sizeof buffer);
  if (got < 1) return false;
  size_t length = pack::DecodeNameLength(buffer[0]);
  // A name cut off by the end of the file counts as a failure.
  if (got < 1 + length) return false;
  name->assign(reinterpret_cast<const char*>(buffer + 1), length);
  return true;
}

// Used once per LoadPackIndex; slots_by_hash holds pre-sort slot numbers and is dropped
// afterwards.
struct IndexLoader {
  PackState& s = P();
  // Global slots of the entries loaded so far, by their current hash.
  std::unordered_map<uint32_t, std::vector<uint32_t>> slots_by_hash;

  // The stored (scrambled) name of an earlier slot; from the index buffer when it belongs to
  // the pack being loaded.
  int EarlierStoredName(uint32_t slot, int current_pack, const std::vector<uint8_t>& index,
                        std::string* name) {
    uint32_t pos = s.length_positions[slot];
    int pack_number = s.pack_numbers[slot];
    if (pack_number == current_pack) {
      // pos is the pack-relative position 32 + offset + 4, so the index buffer offset is offset +
      // 4, the length byte.
      size_t at = pos - pack::kHeaderSize;
      size_t length = pack::DecodeNameLength(index[at]);
      name->assign(reinterpret_cast<const char*>(&index[at + 1]), length);
      return 0;
    }
    // An entry from an earlier pack is read again from its file on disk.
    PackFile file;
    if (!file.Open(s.packs[pack_number])) {
      runtime::ReportSystemError(kPackNotOpenable, true, {s.packs[pack_number].name});
      return -1;
    }
    return ReadStoredName(file, pos, name) ? 0 : -1;
  }

  // Same names in two entries are an error, except that an update pack replaces the earlier one.
  int CheckDuplicate(int pack_number, const std::vector<uint8_t>& index,
                     const pack::IndexEntry& entry) {
    auto it = slots_by_hash.find(entry.hash);
    if (it == slots_by_hash.end()) return 0;
    // The scrambled bytes follow the 4-byte hash and the length byte. Scrambled names are compared
    // byte for byte, so case differences count as different names here.
    std::string stored(reinterpret_cast<const char*>(&index[entry.offset + 5]), entry.name.size());
    // Copied because the loop erases from and adds to slots_by_hash, which may invalidate the
    // original list.
    std::vector<uint32_t> earlier = it->second;
    for (uint32_t other : earlier) {
      std::string other_name;
      if (EarlierStoredName(other, pack_number, index, &other_name) != 0) return -1;
      if (other_name != stored) continue;
      if (!s.packs[pack_number].is_update) {
        runtime::ReportSystemError(kDuplicateEntry, true, {entry.name});
        return -1;
      }
      // Disables the earlier slot by moving its hash to 0, or to 1 when it was already 0, so
      // lookups of the name's hash no longer reach it. The slot stays in the index and in
      // PackEntryCount, and any lookup that does reach it rejects it on the name check.
      uint32_t disabled = s.hashes[other] == 0 ? 1 : 0;
      auto& list = slots_by_hash[s.hashes[other]];
      list.erase(std::find(list.begin(), list.end(), other));
      s.hashes[other] = disabled;
      slots_by_hash[disabled].push_back(other);
    }
    return 0;
  }

  int LoadPack(int pack_number) {
    const RegisteredPack& pack = s.packs[pack_number];
    PackFile file;
    if (!file.Open(pack)) {
      runtime::ReportSystemError(kPackNotOpenable, true, {pack.name});
      return -1;
    }
    uint8_t header[pack::kHeaderSize];
    pack::PackHeader h;
    if (!file.ReadExact(0, header, sizeof header) || !pack::ParseHeader(header, &h) ||
        h.index_size > file.Size() - pack::kHeaderSize) {
      ShowIndexFailure();
      return -1;
    }
    std::vector<uint8_t> index(h.index_size);
    if (!file.ReadExact(pack::kHeaderSize, index.data(), index.size())) {
      ShowIndexFailure();
      return -1;
    }
    int result = 0;
    auto status = pack::WalkIndex(
        index.data(), index.size(), h.entry_count, [&](const pack::IndexEntry& entry) {
          // Caps the global index; the walk stops at the first entry over the limit.
          if (s.hashes.size() >= static_cast<size_t>(kMaxPackEntries)) {
            runtime::ReportSystemError(kTooManyEntries, true, {kMaxPackEntries});
            result = -1;
            return false;
          }
          // The slot is the entry's position before sorting.
          uint32_t slot = static_cast<uint32_t>(s.hashes.size());
          s.hashes.push_back(entry.hash);
          s.pack_numbers.push_back(static_cast<uint8_t>(pack_number));
          s.length_positions.push_back(
              static_cast<uint32_t>(pack::LengthBytePosition(entry.offset)));
          // Pack mode is switched on by this entry name alone, compared ignoring case.
          if (EqualsNoCase(entry.name, "qvbin\\qvcfg.qbn")) s.pack_mode = true;
          // Runs after the new slot is pushed but before it joins slots_by_hash, so the entry is
          // never compared with itself.
          if (CheckDuplicate(pack_number, index, entry) != 0) {
            result = -1;
            return false;
          }
          slots_by_hash[s.hashes[slot]].push_back(slot);
          return true;
        });
    // Only an entry running past the index shows the index failure message. A visitor that stopped
    // the walk has already reported its reason and leaves result at -1.
    if (status != pack::IndexStatus::kOk) {
      ShowIndexFailure();
      return -1;
    }
    return result;
  }

  // The stable sort keeps equal hashes in load order, so within a run of one hash, slots from
  // earlier packs come first.
  void SortByHash() {
    std::vector<uint32_t> order(s.hashes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return s.hashes[a] < s.hashes[b]; });
    std::vector<uint32_t> hashes(order.size()), positions(order.size());
    std::vector<uint8_t> packs(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      hashes[i] = s.hashes[order[i]];
      positions[i] = s.length_positions[order[i]];
      packs[i] = s.pack_numbers[order[i]];
    }
    s.hashes = std::move(hashes);
    s.length_positions = std::move(positions);
    s.pack_numbers = std::move(packs);
  }
};

// Reads and inflates a zlib entry, with one repair attempt on a data error.
int InflateEntry(const PackFile& file, const pack::EntryDescriptor& d, uint8_t* out,
                 const RegisteredPack& pack, std::string_view name) {
  // nothrow allocation, so a huge stored size is reported as out of memory instead of throwing.
  std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[d.stored_size]);
  if (!stored) {
    runtime::ReportSystemError(kOutOfMemory, true, {name});
    return -3;
  }
  if (!file.ReadExact(d.data_position, stored.get(), d.stored_size)) {
    runtime::ReportSystemError(kDamagedEntry, true, {pack.name, name});
    return -2;
  }
  // At most two inflate attempts: the bytes as read, then once more after a repair. If
  // CheckAndRepair returns 0 because the checksum already matched, the second attempt sees the
  // same bytes and ends in kDamagedEntry.
  for (int attempt = 0;; ++attempt) {
    uint32_t produced = d.uncompressed_size;
    int rc = ZlibInflate(out, &produced, stored.get(), d.stored_size);
    if (rc == kZlibOk) {
      // A stream shorter than the recorded size leaves no stale bytes behind.
      std::memset(out + produced, 0, d.uncompressed_size - produced);
      return 0;
    }
    if (rc == kZlibBufferError) {
      runtime::ReportSystemError(kInflateBuffer, true, {name});
      return -2;
    }
    if (rc != kZlibDataError) {
      runtime::ReportSystemError(kInflateFailed, true, {name});
      return -2;
    }
    if (attempt > 0) break;
    // The repair record starts right after the compressed bytes, and the repair acts on those
    // compressed bytes.
    PackRepairSource repair(file, d.data_position + d.stored_size);
    if (CheckAndRepair(repair, stored.get(), d.stored_size, d.checksum, name) < 0) break;
  }
  runtime::ReportSystemError(kDamagedEntry, true, {pack.name, name});
  return -2;
}

}  // namespace

int DetectEmbeddedPack() {
  return DetectEmbeddedPackIn(platform::ExecutablePath());
}

// A missing trailer leaves r at 4, meaning no pack; r of 0 stops start-up. With R 5000 and X 12
// the pack starts at 5012, just after the 12-byte header.
int DetectEmbeddedPackIn(const std::string& program_path) {
  PackState& s = P();
  // Only embedded is cleared here; pack_mode set by an earlier call stays set.
  s.embedded = false;
  platform::RandomAccessFile file;
  if (program_path.empty() || !file.Open(program_path)) return 0;
  uint64_t size = file.Size();
  uint8_t trailer[pack::kEmbedTrailerSize];
  uint32_t r = pack::kNoEmbeddedPack;
  if (size >= sizeof trailer &&
      file.ReadAt(size - sizeof trailer, trailer, sizeof trailer) == sizeof trailer) {
    if (!pack::ParseEmbedTrailer(trailer, &r)) r = pack::kNoEmbeddedPack;
  }
  if (r == 0) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "FS");
    return -1;
  }
  uint8_t header[pack::kEmbedHeaderSize];
  // The header must lie inside the file and start with "QVER"; otherwise the program is treated as
  // carrying no pack.
  if (r == pack::kNoEmbeddedPack || size == 0 || size <= r ||
      file.ReadAt(r, header, sizeof header) != sizeof header ||
      std::memcmp(header, "QVER", 4) != 0) {
    return 0;
  }
  s.embedded = true;
  s.pack_mode = true;
  s.program_path = program_path;
  s.embedded_base = uint64_t{r} + LoadU32(header + 4);
  s.screen_saver = LoadU32(header + 8) != 0;
  return 0;
}

bool HasEmbeddedPack() {
  return P().embedded;
}
bool IsScreenSaverBuild() {
  return P().screen_saver;
}
bool IsPackMode() {
  return P().pack_mode;
}

int LoadPackIndex() {
  PackState& s = P();
  // Clears the pack list and index but keeps embedded, pack mode and the program path from
  // detection.
  s.packs.clear();
  s.registered_entries = 0;
  s.hashes.clear();
  s.pack_numbers.clear();
  s.length_positions.clear();
  if (s.embedded) {
    std::string name = platform::Utf8ToCp932Lossy(s.program_path);
    if (RegisterPack({name, s.program_path, s.embedded_base, false}) != 0) return -1;
  } else if (DiscoverPacks() != 0) {
    return -1;
  }
  // Reserved from the header counts summed at registration.
  s.hashes.reserve(static_cast<size_t>(s.registered_entries));
  s.pack_numbers.reserve(static_cast<size_t>(s.registered_entries));
  s.length_positions.reserve(static_cast<size_t>(s.registered_entries));
  IndexLoader loader;
  // Loads in registration order: ordinary packs, then updates 1 to 9. That order is what lets an
  // update replace earlier entries.
  for (int i = 0; i < static_cast<int>(s.packs.size()); ++i) {
    if (loader.LoadPack(i) != 0) return -1;
  }
  loader.SortByHash();
  return 0;
}

PackLookup FindPackEntry(FileRequest* request, std::string_view name) {
  PackState& s = P();
  // The hash covers the bytes as given, so only entries whose stored hash equals it are examined.
  // The case-insensitive compare applies only within that run.
  uint32_t hash = MurmurHash2(name.data(), name.size());
  auto first = std::lower_bound(s.hashes.begin(), s.hashes.end(), hash);
  for (size_t slot = first - s.hashes.begin(); slot < s.hashes.size() && s.hashes[slot] == hash;
       ++slot) {
    const RegisteredPack& pack = s.packs[s.pack_numbers[slot]];
    PackFile file;
    if (!file.Open(pack)) {
      // Stops at the first unopenable pack without trying later slots, and remembers its name.
      s.last_unopenable = pack.name;
      return PackLookup::kUnopenable;
    }
    uint32_t pos = s.length_positions[slot];
    uint8_t buffer[2 + pack::kMaxNameLength];
    size_t got = file.ReadSome(pos, buffer, sizeof buffer);
    if (got < 1) continue;
    size_t length = pack::DecodeNameLength(buffer[0]);
    // Needs the length byte, the name and the type byte; a truncated record skips the slot.
    if (got < 2 + length) continue;
    std::string entry_name;
    pack::UnscrambleName(buffer + 1, length, &entry_name);
    if (!EqualsNoCase(entry_name, name)) continue;
    request->kind = FileSourceKind::kPackEntry;
    request->pack_slot = static_cast<int32_t>(slot);
    request->pack_index = s.pack_numbers[slot];
    request->type = buffer[1 + length];
    // The descriptor follows the length byte, the name and the type byte: pos + 1 + length + 1.
    request->entry_descriptor_pos = uint64_t{pos} + 2 + length;
    return PackLookup::kFound;
  }
  return PackLookup::kNotFound;
}

int ReadPackEntry(FileRequest* request, std::string_view name) {
  PackState& s = P();
  if (request->pack_index < 0 || request->pack_index >= static_cast<int>(s.packs.size())) {
    return -3;
  }
  const RegisteredPack& pack = s.packs[request->pack_index];
  PackFile file;
  if (!file.Open(pack)) {
    runtime::ReportSystemError(kPackNotOpenable, true, {pack.name});
    return -3;
  }
  uint8_t bytes[pack::kDescriptorSize];
  pack::EntryDescriptor d;
  if (!file.ReadExact(request->entry_descriptor_pos, bytes, sizeof bytes)) {
    runtime::ReportSystemError(kDamagedEntry, true, {pack.name, name});
    return -2;
  }
  pack::ParseDescriptor(bytes, &d);
  // An unknown compression code is reported as an unopenable pack and returns -3.
  if (d.compression != pack::kStored && d.compression != pack::kZlib) {
    runtime::ReportSystemError(kPackNotOpenable, true, {pack.name});
    return -3;
  }
  // The entry's bytes must lie inside the pack, and a compressed size must be reachable.
  uint64_t stored_size = d.compression == pack::kStored ? d.uncompressed_size : d.stored_size;
  // The 0x7FFFFFFF cap keeps the size within the int32 it is stored in. The position is checked
  // before it is subtracted from the pack size. The ratio cap lets 100 stored bytes claim at most
  // 100 * 1040 + 64 = 104064.
  bool sizes_fit =
      d.uncompressed_size <= 0x7FFFFFFFu && d.data_position <= file.Size() &&
      stored_size <= file.Size() - d.data_position &&
      (d.compression == pack::kStored ||
       uint64_t{d.uncompressed_size} <= uint64_t{d.stored_size} * kMaxInflateRatio + 64);
  if (!sizes_fit) {
    runtime::ReportSystemError(kDamagedEntry, true, {pack.name, name});
    return -2;
  }
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[d.uncompressed_size]);
  if (!data) {
    runtime::ReportSystemError(kOutOfMemory, true, {name});
    return -3;
  }
  if (d.compression == pack::kStored) {
    if (!file.ReadExact(d.data_position, data.get(), d.uncompressed_size)) {
      runtime::ReportSystemError(kReadFailed, true, {name});
      return -3;
    }
    // A stored entry's repair record follows its uncompressed_size bytes.
    PackRepairSource repair(file, d.data_position + d.uncompressed_size);
    if (CheckAndRepair(repair, data.get(), d.uncompressed_size, d.checksum, name) < 0) {
      runtime::ReportSystemError(kDamagedEntry, true, {pack.name, name});
      return -2;
    }
  } else {
    int rc = InflateEntry(file, d, data.get(), pack, name);
    if (rc != 0) return rc;
  }
  // The request takes ownership of the buffer.
  request->data = std::move(data);
  request->size = static_cast<int32_t>(d.uncompressed_size);
  return 0;
}

int PackCount() {
  return static_cast<int>(P().packs.size());
}

// The view stays valid until the pack list is cleared or replaced.
std::string_view PackName(int pack_index) {
  if (pack_index < 0 || pack_index >= PackCount()) return {};
  return P().packs[pack_index].name;
}

int PackEntryCount() {
  return static_cast<int>(P().hashes.size());
}
// Set only by FindPackEntry when it returns kUnopenable.
std::string_view LastUnopenablePack() {
  return P().last_unopenable;
}

void ResetPacks() {
  P() = PackState{};
}

}  // namespace corvane::resource
