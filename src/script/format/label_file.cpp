// qvbin\qvl.qbn: the labels, ordered by the top byte of their name hash, with a table of where
// each top byte's run starts.
#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {

FileCheck ParseLabels(const uint8_t* data, size_t size, int32_t script_table_size,
                      LabelTable* out) {
  *out = LabelTable();
  ByteReader reader(data, size);
  reader.Skip(8);
  int32_t count = reader.I32();
  for (int32_t& start : out->bucket_start) start = reader.I32();
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than its 1036-byte header");
  // Every label takes at least 13 bytes.
  if (count < 0 || static_cast<uint64_t>(count) * 13 > reader.remaining()) {
    return FileCheck::Malformed("the label count " + std::to_string(count) +
                                " does not fit the file");
  }
  out->labels.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    LabelRecord& label = out->labels[static_cast<size_t>(i)];
    uint8_t length = reader.U8();
    const uint8_t* name = reader.Bytes(length);
    label.hash = reader.U32();
    label.instruction = reader.I32();
    label.script = reader.U16();
    label.block_depth = reader.U8();
    label.loop_depth = reader.U8();
    if (!reader.ok()) {
      out->labels.clear();
      return FileCheck::Malformed("label " + std::to_string(i) + " runs past the end of the file");
    }
    label.name.assign(reinterpret_cast<const char*>(name), length);
    if (script_table_size >= 0 && label.script >= script_table_size) {
      out->labels.clear();
      return FileCheck::Malformed("label " + std::to_string(i) + " names script " +
                                  std::to_string(label.script) + ", which the script list lacks");
    }
  }
  return {};
}

int32_t FindLabelIn(const LabelTable& table, std::string_view name) {
  uint32_t hash = MurmurHash2(name.data(), name.size());
  uint32_t top = hash >> 24;
  int32_t count = static_cast<int32_t>(table.labels.size());
  // The run of a top byte starts at its bucket entry; entry 0, and an entry the table cannot
  // hold, scan from the beginning. The scan goes on to the end of the table.
  int32_t start = top == 0 ? 0 : table.bucket_start[top];
  if (start < 0 || start > count) start = 0;
  for (int32_t i = start; i < count; ++i) {
    const LabelRecord& label = table.labels[static_cast<size_t>(i)];
    if (label.hash == hash && label.name == name) return i;
  }
  return -1;
}

}  // namespace corvane::script
