// qvbin\qve.qbn: the game's error texts, by error id.
#include "base/bytes.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {

FileCheck ParseErrorTexts(const uint8_t* data, size_t size, ErrorTextList* out) {
  out->clear();
  ByteReader reader(data, size);
  reader.Skip(8);
  int32_t count = reader.I32();
  reader.Skip(4);
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than its 16-byte header");
  if (count < 0) {
    return FileCheck::Malformed("the entry count " + std::to_string(count) + " is negative");
  }
  // Each entry needs at least 5 bytes, so a count the file cannot hold is found before any
  // allocation follows it.
  if (static_cast<uint64_t>(count) * 5 > reader.remaining()) {
    return FileCheck::Malformed("the entry count " + std::to_string(count) +
                                " runs past the end of the file");
  }
  out->reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    runtime::ErrorId id = reader.I32();
    std::string_view text = reader.CString();
    if (!reader.ok()) {
      return FileCheck::Malformed("entry " + std::to_string(i) + " runs past the end of the file");
    }
    out->emplace_back(id, std::string(text));
  }
  return {};
}

}  // namespace corvane::script
