// The record of one file lookup: where the finder found a name, and the bytes a reader loaded.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace corvane::resource {

// Where a name was found. The numbers are the finder's return values.
enum class FileSourceKind : int8_t {
  kNone = 0,
  kLooseFile = 1,
  kPackEntry = 2,
  kCompilerOutput = 3,
  kMemoryCache = 4,
};

// File type codes, stored in pack index entries and memory-cache entries.
enum FileType : uint8_t {
  kFileUnknown = 0,
  kFileBmp = 1,
  kFilePng = 2,
  kFileJpeg = 3,
  kFileGif = 4,
  kFileWav = 5,
  kFileOgg = 6,
  kFilePsd = 7,
  kFileEngineImage = 8,
  kFilePsb = 9,
  kFileWebp = 10,
};

struct FileRequest {
  int32_t size = 0;                 // set by the reader
  std::unique_ptr<uint8_t[]> data;  // set by the reader; owned by the caller
  FileSourceKind kind = FileSourceKind::kNone;
  uint8_t type = kFileUnknown;
  int32_t pack_slot = -1;             // position in the global pack index
  int32_t pack_index = -1;            // registered pack holding the entry
  uint64_t entry_descriptor_pos = 0;  // pack-relative position of the compression byte
  int32_t list_index = -1;            // compiler output list / test file index
  int32_t cache_group = -1;
  int32_t cache_slot = -1;
};

// The file type a loose file's name implies (case-insensitive extension test).
FileType TypeFromExtension(std::string_view name);

// True when name ends in suffix, ASCII letters compared without case; a shorter name never does.
bool EndsWithNoCase(std::string_view name, std::string_view suffix);

}  // namespace corvane::resource
