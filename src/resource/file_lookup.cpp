/*
 * Resolves game file names to a single source, then reads the bytes from it. FindFile checks the
 * memory cache, then compiler output, then loose files and pack entries in the order
 * LooseFilesFirst chooses, and records the source in a FileRequest. ReadFoundFile must follow a
 * successful find on the same request: it fills request->data and size from the recorded source.
 * FindResourceFile adds name normalisation and extension probing for images and sounds. Lookup
 * settings live in a function-local static that SetLookupSettings replaces.
 */
#include "resource/file_lookup.h"

#include <cstring>
#include <new>

#include "platform/file_access.h"
#include "platform/files.h"
#include "resource/compiler_output.h"
#include "resource/game_files.h"
#include "resource/game_names.h"
#include "resource/memory_cache.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"
#include "runtime/object_tree.h"

namespace corvane::resource {
namespace {

constexpr runtime::ErrorId kReadFailed = 104010;
constexpr runtime::ErrorId kOutOfMemory = 104030;

LookupSettings& Settings() {
  static LookupSettings settings;
  return settings;
}

// Directories do not count as loose files. The type is derived from the extension only when the
// caller asks for it.
bool FindLoose(FileRequest* request, std::string_view name, bool want_type) {
  std::string path = FindLooseFile(name);
  if (path.empty() || !platform::IsRegularFile(path)) return false;
  request->kind = FileSourceKind::kLooseFile;
  if (want_type) request->type = TypeFromExtension(name);
  return true;
}

// The path is resolved again at read time. Sizes above 0x7FFFFFFF are refused with the
// out-of-memory error, because the size is stored as int32_t. A short read returns -3 without a
// report.
int ReadLoose(FileRequest* request, std::string_view name) {
  std::string path = FindLooseFile(name);
  platform::RandomAccessFile file;
  if (path.empty() || !file.Open(path)) {
    runtime::ReportSystemError(kReadFailed, true, {name});
    return -3;
  }
  uint64_t size = file.Size();
  std::unique_ptr<uint8_t[]> data;
  if (size <= 0x7FFFFFFF) data.reset(new (std::nothrow) uint8_t[size]);
  if (!data) {
    runtime::ReportSystemError(kOutOfMemory, true, {name});
    return -3;
  }
  if (file.ReadAt(0, data.get(), size) != size) return -3;
  request->data = std::move(data);
  request->size = static_cast<int32_t>(size);
  return 0;
}

// The bytes are copied so that the request owns its buffer independently of the cache or compiler
// list. For an empty vector, new[0] still yields a pointer, so empty files succeed.
int CopyOut(FileRequest* request, std::string_view name, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[bytes.size()]);
  if (!data) {
    runtime::ReportSystemError(kOutOfMemory, true, {name});
    return -3;
  }
  if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  request->data = std::move(data);
  request->size = static_cast<int32_t>(bytes.size());
  return 0;
}

struct ExtensionCode {
  uint8_t code;
  const char* extension;
};
// The settings list these codes in probe order. Codes missing from a table are skipped.
constexpr ExtensionCode kImageExtensions[] = {{1, ".png"}, {2, ".bmp"}, {3, ".jpg"},
                                              {4, ".gif"}, {5, ".psb"}, {6, ".webp"}};
constexpr ExtensionCode kSoundExtensions[] = {{1, ".ogg"}, {2, ".wav"}};

const char* ExtensionFor(uint8_t code, const ExtensionCode* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].code == code) return table[i].extension;
  }
  return nullptr;
}

bool EndsWithAny(std::string_view name, std::initializer_list<std::string_view> extensions) {
  for (auto e : extensions) {
    if (EndsWithNoCase(name, e)) return true;
  }
  return false;
}

}  // namespace

void SetLookupSettings(const LookupSettings& settings) {
  Settings() = settings;
}
const LookupSettings& CurrentLookupSettings() {
  return Settings();
}

bool LooseFilesFirst() {
  // An embedded pack always puts packs first. Otherwise, each mode has its own setting.
  if (HasEmbeddedPack()) return false;
  return IsPackMode() ? Settings().loose_first_packed : Settings().loose_first_development;
}

int FindFile(FileRequest* request, std::string_view name, bool want_type) {
  name = WithoutGameFolderPrefix(name);
  request->kind = FileSourceKind::kNone;
  request->type = kFileUnknown;
  int group = 0, slot = 0;
  // Returns the source kind as an int, -2 for an unopenable pack, or 0 when nothing matches.
  if (FindInMemoryCache(name, &group, &slot)) {
    request->kind = FileSourceKind::kMemoryCache;
    request->cache_group = group;
    request->cache_slot = slot;
    request->type = MemoryCacheEntry(group, slot)->type;
    return static_cast<int>(FileSourceKind::kMemoryCache);
  }
  const int index = FindCompilerOutput(name);
  if (index >= 0) {
    // Compiler output carries no type, so request->type stays unknown here.
    request->kind = FileSourceKind::kCompilerOutput;
    request->list_index = index;
    return static_cast<int>(FileSourceKind::kCompilerOutput);
  }
  bool loose_first = LooseFilesFirst();
  if (loose_first && FindLoose(request, name, want_type)) {
    return static_cast<int>(FileSourceKind::kLooseFile);
  }
  switch (FindPackEntry(request, name)) {
    case PackLookup::kFound:
      return static_cast<int>(FileSourceKind::kPackEntry);
    case PackLookup::kUnopenable:
      // An unopenable pack ends the search, even when a loose file with the name would be checked
      // later.
      return -2;
    case PackLookup::kNotFound:
      break;
  }
  if (!loose_first && FindLoose(request, name, want_type)) {
    return static_cast<int>(FileSourceKind::kLooseFile);
  }
  return 0;
}

std::string NormaliseResourceName(std::string_view name) {
  std::string slashed = ReplaceSingleByte(name, '\\', '/');
  NormalisedPath normalised;
  // NormalisePath gets forward slashes. If it fails, the slashed name is used as it is. The result
  // is lowercased and uses backslashes.
  if (!NormalisePath(slashed, "", true, &normalised)) normalised.path = slashed;
  return ReplaceSingleByte(LowerAsciiName(normalised.path), '/', '\\');
}

int FindResourceFile(FileRequest* request, std::string* found_name, std::string_view name,
                     int mode) {
  if (mode != static_cast<int>(ProbeMode::kImage) && mode != static_cast<int>(ProbeMode::kSound) &&
      mode != static_cast<int>(ProbeMode::kAny)) {
    // An unknown mode gives -1 before any lookup.
    return -1;
  }
  std::string base = NormaliseResourceName(name);
  found_name->clear();
  // Returns 0 when found, 1 when not found (including over-long names), and -1 on a lookup error.
  // The probe loops stop at the first 0 or -1.
  auto try_name = [&](const std::string& candidate) -> int {
    if (candidate.size() > kMaxGameNameLength) return 1;
    int rc = FindFile(request, candidate, true);
    if (rc < 0) return -1;
    if (rc == 0) return 1;
    *found_name = candidate;
    return 0;
  };
  const LookupSettings& s = Settings();
  // A name that already has an image extension is tried only as it is. For "title" with order {1,
  // 3}, "title.png" is tried, then "title.jpg".
  if (mode == static_cast<int>(ProbeMode::kImage) &&
      !EndsWithAny(base, {".bmp", ".png", ".jpg", ".gif", ".psb", ".webp"})) {
    for (uint8_t code : s.image_extension_order) {
      const char* ext = ExtensionFor(code, kImageExtensions, std::size(kImageExtensions));
      if (!ext) continue;
      int rc = try_name(base + ext);
      if (rc <= 0) return rc;
    }
    return 1;
  }
  if (mode == static_cast<int>(ProbeMode::kSound) && !EndsWithAny(base, {".wav", ".ogg"})) {
    for (uint8_t code : s.sound_extension_order) {
      const char* ext = ExtensionFor(code, kSoundExtensions, std::size(kSoundExtensions));
      if (!ext) continue;
      int rc = try_name(base + ext);
      if (rc <= 0) return rc;
    }
    return 1;
  }
  return try_name(base);
}

int ReadFoundFile(FileRequest* request, std::string_view name) {
  switch (request->kind) {
    case FileSourceKind::kLooseFile:
      return ReadLoose(request, name);
    case FileSourceKind::kPackEntry:
      return ReadPackEntry(request, name);
    case FileSourceKind::kCompilerOutput: {
      const auto& files = CompilerOutput();
      // The list may have been replaced since the find, so the stored index is checked again.
      if (request->list_index < 0 || request->list_index >= static_cast<int>(files.size())) {
        return -3;
      }
      return CopyOut(request, name, files[request->list_index].data);
    }
    case FileSourceKind::kMemoryCache: {
      const CacheEntry* entry = MemoryCacheEntry(request->cache_group, request->cache_slot);
      // The cache slot may have been emptied since the find.
      if (!entry) return -3;
      return CopyOut(request, name, entry->data);
    }
    case FileSourceKind::kNone:
      break;
  }
  // A request that names no source gives 254, which no other path returns.
  return 254;
}

}  // namespace corvane::resource
