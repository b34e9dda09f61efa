/*
 * Carries out the pack tool's commands on whole files held in memory. Creating a pack walks a
 * folder into PackInput records, renames engine images after their sources, sorts the records by
 * name and passes them to WritePack. Reading starts with ReadPackIndex, which parses the header
 * and index and marks whether each entry's bytes lie inside the file. ReadEntry then checks,
 * repairs and inflates a single entry, and ExtractPack and VerifyPack run every entry through it.
 * AppendPack validates a pack the same way before joining it to the runtime executable.
 */
#include "pack/pack_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/dbcs.h"
#include "base/murmur_hash.h"
#include "pack/engine_image_tool.h"
#include "platform/encoding.h"
#include "resource/codecs/zlib_codec.h"
#include "resource/file_request.h"
#include "resource/pack_integrity.h"

namespace corvane::packtool {

namespace fs = std::filesystem;
namespace pk = resource::pack;

namespace {

// The stored bytes of an entry: a stored entry's checksum covers its uncompressed size.
uint64_t StoredLength(const pk::EntryDescriptor& d) {
  // ReadPackIndex's bounds test and ReadEntry's copy both use this, so the length that is checked
  // is the length that is read.
  return d.compression == pk::kStored ? d.uncompressed_size : d.stored_size;
}

// Splits an entry name at "\" (and "/") with the double-byte rule. False when it could leave
// the extraction folder or has no usable component.
bool SafeComponents(const std::string& name, std::vector<std::string>* parts) {
  // A leading separator, or a drive such as "C:", would make the path absolute, so the whole name
  // is refused.
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::string current;
  // Ends one component: empty and "." pieces are dropped, so "a\.\b" yields "a" and "b"; ".." or a
  // piece whose UTF-8 form holds ':' makes the whole name unusable.
  auto flush = [&]() {
    if (current.empty() || current == ".") {
      current.clear();
      return true;
    }
    if (current == "..") return false;
    std::string utf8;
    if (!platform::Cp932ToUtf8(current, &utf8) || utf8.find(':') != std::string::npos) {
      return false;
    }
    parts->push_back(utf8);
    current.clear();
    return true;
  };
  // Advances by CharLengthAt's length, and only a one-byte character can act as a separator, so a
  // separator byte inside a longer character stays part of the component.
  for (size_t i = 0; i < name.size();) {
    size_t len = CharLengthAt(name, i);
    if (len == 1 && (name[i] == '\\' || name[i] == '/')) {
      if (!flush()) return false;
    } else {
      current.append(name, i, len);
    }
    i += len;
  }
  // The last component has no trailing separator, so it is flushed here; a name made only of "."
  // and separators leaves parts empty and is refused.
  return flush() && !parts->empty();
}

}  // namespace

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reading to the end sets eof and fail, which are expected, so only bad counts as a read error;
  // an empty file gives an empty vector and true.
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Flushing before the test makes a failed write show up here, instead of being lost in the
  // destructor.
  return static_cast<bool>(out.flush());
}

namespace {

// Engine images (".qcg") made from a source image are stored under the source's name, which
// is the name the engine asks for (see engine_image_tool.h); a source image beside its engine
// image is left out. Other ".qcg" files keep their names.
void NameEngineImagesAfterTheirSources(std::vector<pk::PackInput>* files) {
  // Collects each source name that an engine image now takes over.
  std::set<std::string> replaced;
  for (pk::PackInput& input : *files) {
    std::string source = EngineImageEntryName(input.name);
    if (source.empty()) continue;
    // input.type was set from the ".qcg" name before this rename, so the renamed entry keeps that
    // type.
    input.name = source;
    replaced.insert(source);
  }
  // Removes only entries that are not of engine-image type and whose name was taken: the folder's
  // own cg\bg.png goes, while the renamed cg\bg.png.qcg stays.
  std::erase_if(*files, [&](const pk::PackInput& input) {
    return input.type != resource::kFileEngineImage && replaced.count(input.name) > 0;
  });
}

}  // namespace

bool CollectFolder(const std::string& folder, std::vector<pk::PackInput>* files,
                   std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = "not a folder: " + folder;
    return false;
  }
  // Starts from an empty list; on failure, files is left holding the files read so far.
  files->clear();
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // generic_string uses '/' separators on every platform before the name is converted and made
    // into a pack entry name.
    std::string relative = fs::relative(it->path(), folder, ec).generic_string();
    std::string name;
    if (ec || !platform::Utf8ToCp932(relative, &name)) {
      *error = "file name has no code page 932 form: " + relative;
      return false;
    }
    pk::PackInput input;
    input.name = pk::PackEntryName(name);
    input.type = resource::TypeFromExtension(input.name);
    if (!ReadFile(it->path().string(), &input.data)) {
      *error = "cannot read " + it->path().string();
      return false;
    }
    files->push_back(std::move(input));
  }
  // Catches a failure to open or advance the walk, which ends the loop through !ec.
  if (ec) {
    *error = "cannot walk " + folder + ": " + ec.message();
    return false;
  }
  // Renaming comes before the sort, so engine images sort under their source names.
  NameEngineImagesAfterTheirSources(files);
  std::sort(files->begin(), files->end(),
            [](const pk::PackInput& a, const pk::PackInput& b) { return a.name < b.name; });
  return true;
}

bool CreatePack(const std::string& folder, const std::string& pack_path,
                const pk::PackWriteOptions& options, std::string* error) {
  std::vector<pk::PackInput> files;
  std::vector<uint8_t> pack;
  // Short-circuits: nothing is written to pack_path unless collecting and writing the pack both
  // succeed.
  if (!CollectFolder(folder, &files, error) || !pk::WritePack(files, options, &pack, error)) {
    return false;
  }
  if (!WriteFile(pack_path, pack)) {
    *error = "cannot write " + pack_path;
    return false;
  }
  return true;
}

bool ReadPackIndex(const std::vector<uint8_t>& pack, pk::PackHeader* header,
                   std::vector<EntryInfo>* entries, std::string* error) {
  entries->clear();
  // The size test comes first, so ParseHeader never reads past a short buffer.
  if (pack.size() < pk::kHeaderSize || !pk::ParseHeader(pack.data(), header)) {
    *error = "not a pack (no \"QPF\" header)";
    return false;
  }
  if (header->version < pk::kMinimumVersion) {
    *error = "pack version " + std::to_string(header->version) + " is older than 234";
    return false;
  }
  // pack.size() - kHeaderSize cannot wrap because of the size test above, and comparing this way
  // avoids adding to index_size.
  if (header->index_size > pack.size() - pk::kHeaderSize) {
    *error = "the index runs past the end of the file";
    return false;
  }
  auto status = pk::WalkIndex(pack.data() + pk::kHeaderSize, header->index_size,
                              header->entry_count, [&](const pk::IndexEntry& e) {
                                EntryInfo info{e, false};
                                uint64_t length = StoredLength(e.descriptor);
                                // Tested by subtraction, so a huge position plus length cannot
                                // overflow: position 100 with length 50 in a 120-byte file fails
                                // because 50 > 20.
                                info.data_inside =
                                    e.descriptor.data_position <= pack.size() &&
                                    length <= pack.size() - e.descriptor.data_position;
                                entries->push_back(std::move(info));
                                // Returning true keeps the walk going, so entries whose data lies
                                // outside are still listed and are reported later by ReadEntry.
                                return true;
                              });
  if (status != pk::IndexStatus::kOk) {
    *error = "an index entry runs past the index size";
    return false;
  }
  return true;
}

EntryHealth ReadEntry(const std::vector<uint8_t>& pack, const EntryInfo& info,
                      std::vector<uint8_t>* out, std::string* error) {
  const pk::EntryDescriptor& d = info.entry.descriptor;
  // Tested first, because the copy below indexes the pack with this position and length.
  if (!info.data_inside) {
    *error = "entry data lies outside the pack";
    return EntryHealth::kDamaged;
  }
  if (d.compression != pk::kStored && d.compression != pk::kZlib) {
    *error = "unknown compression " + std::to_string(d.compression);
    return EntryHealth::kDamaged;
  }
  uint64_t length = StoredLength(d);
  // The check below gets a writable copy, so a repair changes only the copy and never the pack.
  std::vector<uint8_t> stored(pack.begin() + static_cast<ptrdiff_t>(d.data_position),
                              pack.begin() + static_cast<ptrdiff_t>(d.data_position + length));
  // The repair record is read from the bytes right after the entry's data, up to the end of the
  // file.
  const uint8_t* record = pack.data() + d.data_position + length;
  resource::MemoryRepairRecordSource repair(record, pack.size() - (d.data_position + length));
  int check =
      resource::CheckAndRepair(repair, stored.data(), stored.size(), d.checksum, info.entry.name);
  if (check < 0) {
    *error = "checksum mismatch, not repairable";
    return EntryHealth::kDamaged;
  }
  // Any positive result counts as repairable, and the bytes in stored are used as they now stand.
  EntryHealth health = check == 0 ? EntryHealth::kIntact : EntryHealth::kRepairable;
  if (d.compression == pk::kZlib) {
    // Rejects implausible sizes before allocating: 100 stored bytes allow at most 100 * 1040 + 64
    // = 104064. Widening to 64 bits keeps the product from wrapping.
    if (uint64_t{d.uncompressed_size} > uint64_t{d.stored_size} * 1040 + 64) {
      *error = "implausible uncompressed size";
      return EntryHealth::kDamaged;
    }
    std::vector<uint8_t> plain(d.uncompressed_size);
    // produced carries the buffer's capacity in and the inflated length out; a short stream is
    // caught by the comparison below.
    uint32_t produced = d.uncompressed_size;
    int rc = resource::ZlibInflate(plain.data(), &produced, stored.data(), d.stored_size);
    if (rc != resource::kZlibOk || produced != d.uncompressed_size) {
      *error = "zlib stream does not inflate to the recorded size";
      return EntryHealth::kDamaged;
    }
    stored = std::move(plain);
  }
  // out may be null, as VerifyPack passes it, when only the health is wanted.
  if (out) *out = std::move(stored);
  return health;
}

bool ExtractPack(const std::vector<uint8_t>& pack, const std::string& folder, std::string* error) {
  pk::PackHeader header;
  std::vector<EntryInfo> entries;
  if (!ReadPackIndex(pack, &header, &entries, error)) return false;
  for (const auto& info : entries) {
    std::vector<std::string> parts;
    std::string shown = platform::Cp932ToUtf8Lossy(info.entry.name);
    // The name is checked before the entry's data is read. Entries already written stay on disk
    // when a later one fails.
    if (!SafeComponents(info.entry.name, &parts)) {
      *error = "refusing an entry name that leaves the folder: " + shown;
      return false;
    }
    std::vector<uint8_t> data;
    std::string why;
    // Repairable entries are still written; only damaged ones stop the extraction.
    if (ReadEntry(pack, info, &data, &why) == EntryHealth::kDamaged) {
      *error = shown + ": " + why;
      return false;
    }
    fs::path target(folder);
    for (const auto& p : parts) target /= p;
    std::error_code ec;
    // Errors here are ignored; a folder that could not be made surfaces as the WriteFile failure
    // below.
    fs::create_directories(target.parent_path(), ec);
    if (!WriteFile(target.string(), data)) {
      *error = "cannot write " + target.string();
      return false;
    }
  }
  return true;
}

bool VerifyPack(const std::vector<uint8_t>& pack, std::vector<std::string>* report,
                std::string* error, bool is_update_pack) {
  pk::PackHeader header;
  std::vector<EntryInfo> entries;
  if (!ReadPackIndex(pack, &header, &entries, error)) return false;
  int intact = 0, repairable = 0, damaged = 0;
  std::set<std::pair<uint32_t, std::string>> seen;  // stored hash and name, as the runtime keys
  for (const auto& info : entries) {
    std::string why;
    std::string shown = platform::Cp932ToUtf8Lossy(info.entry.name);
    // The runtime refuses a pack that stores a name twice; only an update pack may, and its
    // later entry wins.
    if (!seen.insert({info.entry.hash, info.entry.name}).second && !is_update_pack) {
      report->push_back("damaged   " + shown + ": the name is stored twice (error 104150)");
      ++damaged;
      continue;
    }
    // Recomputes the hash over the stored name bytes. The duplicate test above keys on the stored
    // hash, so it runs even for an entry that fails this test.
    uint32_t hash = MurmurHash2(info.entry.name.data(), info.entry.name.size());
    if (hash != info.entry.hash) {
      report->push_back("damaged   " + shown + ": name hash does not match");
      ++damaged;
      continue;
    }
    // Passing nullptr skips returning the bytes, since only the health is counted.
    switch (ReadEntry(pack, info, nullptr, &why)) {
      case EntryHealth::kIntact:
        ++intact;
        break;
      case EntryHealth::kRepairable:
        report->push_back("repairable " + shown);
        ++repairable;
        break;
      case EntryHealth::kDamaged:
        report->push_back("damaged   " + shown + ": " + why);
        ++damaged;
        break;
    }
  }
  report->push_back(std::to_string(entries.size()) + " entries: " + std::to_string(intact) +
                    " intact, " + std::to_string(repairable) + " repairable, " +
                    std::to_string(damaged) + " damaged");
  // Only damaged entries make the result false; repairable ones still pass.
  return damaged == 0;
}

bool AppendPack(const std::string& runtime_path, const std::string& pack_path,
                const std::string& out_path, std::string* error) {
  std::vector<uint8_t> runtime, pack, out;
  if (!ReadFile(runtime_path, &runtime)) {
    *error = "cannot read " + runtime_path;
    return false;
  }
  if (!ReadFile(pack_path, &pack)) {
    *error = "cannot read " + pack_path;
    return false;
  }
  pk::PackHeader header;
  std::vector<EntryInfo> entries;
  // Parsing the index first rejects a file that is not a readable pack before anything is
  // appended; the parsed header and entries are not used further.
  if (!ReadPackIndex(pack, &header, &entries, error)) return false;
  if (!pk::AppendPackToProgram(runtime, pack, false, &out, error)) return false;
  if (!WriteFile(out_path, out)) {
    *error = "cannot write " + out_path;
    return false;
  }
  std::error_code ec;
  // Gives the output the runtime's permission bits, so an executable runtime yields an executable
  // output; failures are ignored because the file is already written.
  fs::permissions(out_path, fs::status(runtime_path, ec).permissions(), ec);
  return true;
}

}  // namespace corvane::packtool
