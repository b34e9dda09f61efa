// Building, listing, extracting and checking ".qpf" packs, and appending a pack to the runtime
// executable. The format code itself is the runtime's (resource/pack_format.h); this adds the
// folder walk and the in-memory reading the commands need. Errors come back as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "resource/pack_format.h"

namespace corvane::packtool {

// Every regular file under folder, named by its path relative to folder: code page 932, ASCII
// letters lower-cased, "\" separators. Sorted by name so that builds are reproducible.
bool CollectFolder(const std::string& folder, std::vector<resource::pack::PackInput>* files,
                   std::string* error);

bool CreatePack(const std::string& folder, const std::string& pack_path,
                const resource::pack::PackWriteOptions& options, std::string* error);

// One entry as a listing shows it.
struct EntryInfo {
  resource::pack::IndexEntry entry;
  bool data_inside = false;  // the stored bytes (and a stored entry's size) lie inside the pack
};

// Parses header and index of a pack held in memory. False with a reason for a file that is not
// a pack, an old version, or an index that runs past its size or past the file.
bool ReadPackIndex(const std::vector<uint8_t>& pack, resource::pack::PackHeader* header,
                   std::vector<EntryInfo>* entries, std::string* error);

enum class EntryHealth { kIntact, kRepairable, kDamaged };
// Checks an entry like the runtime reader does (checksum, then repair, then inflate) and, when
// out is given, leaves the file's bytes in it.
EntryHealth ReadEntry(const std::vector<uint8_t>& pack, const EntryInfo& info,
                      std::vector<uint8_t>* out, std::string* error);

// Writes every entry under folder. Entry names that would leave folder (absolute, a drive, "..")
// are refused. False after the first failure.
bool ExtractPack(const std::vector<uint8_t>& pack, const std::string& folder, std::string* error);

// Text lines: one per entry with its state, and a summary. False when any entry is damaged beyond
// repair, a name is stored twice (allowed only in an update pack, "update1.qpf".."update9.qpf"),
// or the pack cannot be read.
bool VerifyPack(const std::vector<uint8_t>& pack, std::vector<std::string>* report,
                std::string* error, bool is_update_pack = false);

bool AppendPack(const std::string& runtime_path, const std::string& pack_path,
                const std::string& out_path, std::string* error);

// Whole-file helpers for the command and the tests.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace corvane::packtool
