// qvbin\qvt.qbn (format version, variable count, build value) and qvbin\qvt_list.qbn (the
// script list: script number -> source file name, and a value per entry).
#include <cstdio>

#include "base/bytes.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {

std::string ScriptFileName(int32_t number) {
  char name[32];
  // Zero-padded to five digits: 42 gives "qvbin\qvt00042.qbn".
  std::snprintf(name, sizeof name, "qvbin\\qvt%05d.qbn", static_cast<int>(number));
  return name;
}

FileCheck ParseVersion(const uint8_t* data, size_t size, VersionInfo* out) {
  *out = VersionInfo();
  ByteReader reader(data, size);
  // 4 skipped bytes, then version, highest variable and build value: 16 bytes in all.
  reader.Skip(4);
  out->version = reader.U32();
  out->highest_variable = reader.I32();
  out->build_value = reader.U32();
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than 16 bytes");
  // The version is compared only once the whole header has been read; a mismatch is format check
  // 105000 carrying the version found.
  if (out->version != kScriptFormatVersion) return FileCheck::Failed(105000, out->version);
  // -1 is allowed, giving a variable table of 0 records (highest + 1).
  if (out->highest_variable < -1 || out->highest_variable > kMaxHighestVariable) {
    return FileCheck::Malformed("the highest variable number " +
                                std::to_string(out->highest_variable) + " is outside -1.." +
                                std::to_string(kMaxHighestVariable));
  }
  return {};
}

FileCheck ParseScriptList(const uint8_t* data, size_t size, ScriptList* out) {
  *out = ScriptList();
  ByteReader reader(data, size);
  reader.Skip(8);
  int32_t count = reader.I32();
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than its 12-byte header");
  // Every entry takes at least 28 bytes.
  if (count < 0 || static_cast<uint64_t>(count) * 28 > reader.remaining()) {
    return FileCheck::Malformed("the script count " + std::to_string(count) +
                                " does not fit the file");
  }
  out->count = count;
  // Script numbers run 0..count, so names gets count + 1 slots while values gets one per entry.
  out->names.resize(static_cast<size_t>(count) + 1);
  out->values.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    int32_t number = reader.I32();
    int32_t name_length = reader.I32();
    // Tested only when the length was actually read; a failed read falls through to the overrun
    // report below.
    if (reader.ok() && name_length < 0) {
      return FileCheck::Malformed("entry " + std::to_string(k) + ": the name length " +
                                  std::to_string(name_length) + " is negative");
    }
    const uint8_t* name = reader.Bytes(static_cast<size_t>(name_length));
    // Entry layout: number, name length, name, 16 skipped bytes, value, which is 28 bytes plus the
    // name.
    reader.Skip(16);
    int32_t value = reader.I32();
    if (!reader.ok()) {
      return FileCheck::Malformed("entry " + std::to_string(k) + " runs past the end of the file");
    }
    // Checked only after the entry has been read in full, and reported as 901030 with the number.
    // A repeated number overwrites the earlier name.
    if (number < 0 || number > count) return FileCheck::Failed(901030, number);
    out->names[static_cast<size_t>(number)].assign(reinterpret_cast<const char*>(name),
                                                   static_cast<size_t>(name_length));
    out->values[static_cast<size_t>(k)] = value;
  }
  return {};
}

}  // namespace corvane::script
