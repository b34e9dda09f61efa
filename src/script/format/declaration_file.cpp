// qvbin\qvv.qbn: the variable declarations (scope, type, dimensions, initial value), applied for
// the global scope at start-up and for each script's own scope when that script is loaded.
#include <cstring>

#include "base/bytes.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {
namespace {

uint64_t ReadU64(ByteReader& reader) {
  // Two little-endian 32-bit halves, low half first.
  uint64_t low = reader.U32();
  uint64_t high = reader.U32();
  return low | high << 32;
}

std::string Where(int index) {
  return "declaration " + std::to_string(index) + ": ";
}

FileCheck ParseOne(ByteReader& reader, int index, Declaration* d) {
  // Record layout: scope, class, 16-bit script, 16-bit variable, type, dimension count, then one
  // 32-bit value per dimension, then the initial value in the form its type gives.
  d->scope = reader.U8();
  d->var_class = reader.U8();
  d->script = reader.U16();
  d->variable = reader.U16();
  d->type = reader.U8();
  d->dim_count = reader.U8();
  // One state check covers all six fixed fields.
  if (!reader.ok()) return FileCheck::Malformed(Where(index) + "runs past the end of the file");
  // Checked before the loop because dims holds 8 entries: a count of 9 is refused before dims[8]
  // could be written.
  if (d->dim_count > kMaxDeclaredDimensions) {
    return FileCheck::Malformed(Where(index) + std::to_string(d->dim_count) +
                                " dimensions; at most 8 are possible");
  }
  for (int j = 0; j < d->dim_count; ++j) d->dims[j] = reader.I32();
  if (!reader.ok()) {
    return FileCheck::Malformed(Where(index) + "the dimensions run past the end of the file");
  }
  switch (d->type) {
    case 1:
      d->integer = static_cast<int64_t>(ReadU64(reader));
      break;
    case 2: {
      uint64_t bits = ReadU64(reader);
      // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
      std::memcpy(&d->real, &bits, sizeof bits);
      break;
    }
    case 3: {
      uint16_t length = reader.U16();
      const uint8_t* expr = reader.Bytes(length);
      // A null expr leaves the text empty; the state check below reports the overrun.
      if (expr) d->text_expression.assign(expr, expr + length);
      break;
    }
    // Type 0 or anything above 3 ends the parse.
    default:
      return FileCheck::Malformed(Where(index) + "unknown type " + std::to_string(d->type));
  }
  if (!reader.ok()) {
    return FileCheck::Malformed(Where(index) + "the initial value runs past the end of the file");
  }
  return {};
}

}  // namespace

FileCheck ParseDeclarations(const uint8_t* data, size_t size, std::vector<Declaration>* out) {
  out->clear();
  ByteReader reader(data, size);
  // 8 skipped bytes, then a 16-bit count, so at most 65535 declarations.
  reader.Skip(8);
  uint16_t count = reader.U16();
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than its 10-byte header");
  for (int i = 0; i < count; ++i) {
    Declaration d;
    FileCheck check = ParseOne(reader, i, &d);
    if (!check.ok()) {
      // Emptied on failure, so a caller never sees a partial list.
      out->clear();
      return check;
    }
    out->push_back(std::move(d));
  }
  return {};
}

}  // namespace corvane::script
