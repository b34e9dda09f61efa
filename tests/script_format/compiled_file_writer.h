// A small writer of compiled files for tests: each function builds the bytes of one file from a
// plain description, so a test can state a fixture in a few lines and then damage one field.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/murmur_hash.h"
#include "script/format/script_file_formats.h"

namespace corvane::script::testing {

// Appends integers little-endian, low byte first: U16 writes its low byte and then its high byte,
// and U32 and U64 write their low half first. So U32(0x01020304) gives bytes 04 03 02 01. F64
// writes the raw IEEE bits of the double.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    data_.push_back(v);
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
  Bytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U64(bits);
  }
  Bytes& Zero(size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  Bytes& Raw(std::string_view text) {
    data_.insert(data_.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Adds a NUL after the text, the form every name and text in these files takes.
  Bytes& CStr(std::string_view text) { return Raw(text).U8(0); }
  // Moves the buffer out, so each builder is meant to be used for one file.
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

// --- Expression tokens ---------------------------------------------------------------------
inline std::vector<uint8_t> Token(char opcode, const std::vector<uint8_t>& operand) {
  // A token is an opcode byte, a 16-bit operand length and the operand. The length is cut to 16
  // bits.
  Bytes b;
  b.U8(uint8_t(opcode)).U16(uint16_t(operand.size())).Raw(operand);
  return b.Take();
}
inline std::vector<uint8_t> TextLiteral(std::string_view text) {
  Bytes operand;
  // The quote characters are part of the operand.
  operand.U8('"').Raw(text).U8('"');
  return Token('M', operand.Take());
}
inline std::vector<uint8_t> IntLiteral(int32_t value) {
  Bytes operand;
  operand.I32(value);
  return Token('I', operand.Take());
}
inline std::vector<uint8_t> VariableToken(uint16_t number) {
  Bytes operand;
  // The operand is a zero byte followed by the 16-bit variable number.
  operand.U8(0).U16(number);
  return Token('H', operand.Take());
}
inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- qvc.qbn -------------------------------------------------------------------------------
struct ArgDef {
  std::string name;
  uint8_t kind = 0;
  uint8_t check = 0;
};
struct CommandDef {
  std::string name;
  std::vector<ArgDef> args = {};
};
inline std::vector<uint8_t> CommandDefinitionFile(const std::vector<CommandDef>& commands,
                                                  uint8_t named_key_base = 0) {
  Bytes b;
  // The 16-byte header is the 8-byte magic, the command count and 4 zero bytes. Each command
  // follows as its NUL-terminated name, an argument-count byte, and for each argument its name,
  // kind and check. Then come 37 errno texts and 256 named-key bytes, each uint8_t(named_key_base
  // + k) and wrapping past 255.
  b.Raw(std::string_view("QVCMD\0\0\0", 8)).U32(uint32_t(commands.size())).Zero(4);
  for (const auto& c : commands) {
    b.CStr(c.name).U8(uint8_t(c.args.size()));
    for (const auto& a : c.args) b.CStr(a.name).U8(a.kind).U8(a.check);
  }
  for (int e = 0; e < 37; ++e) b.CStr("errno " + std::to_string(e));
  for (int k = 0; k < 256; ++k) b.U8(uint8_t(named_key_base + k));
  return b.Take();
}

// --- qvcfg.qbn -----------------------------------------------------------------------------
struct ConfigDraft {
  int32_t width = 640, height = 480;
  int32_t game_thread = 0;
  uint8_t developer_mode = 0;
  uint8_t loose_first_development = 0, loose_first_packed = 0;
  std::string title = "Demo";
};
inline std::vector<uint8_t> ConfigurationFile(const ConfigDraft& c) {
  Bytes b;
  // 16 zero bytes come first, then width, height and the fixed filler values. The title is written
  // with a 16-bit length prefix and no NUL.
  b.Zero(16).I32(c.width).I32(c.height).I32(1);
  for (int i = 0; i < 8; ++i) b.U8(uint8_t(i + 1));
  for (int i = 0; i < 4; ++i) b.U8(uint8_t(i + 11));
  b.I32(c.game_thread).I32(c.developer_mode).I32(1).I32(0).I32(2).I32(0);
  b.I32(c.loose_first_development).I32(c.loose_first_packed).I32(0);
  b.U16(uint16_t(c.title.size())).Raw(c.title);
  return b.Take();
}

// --- qve.qbn -------------------------------------------------------------------------------
inline std::vector<uint8_t> ErrorTextFile(const std::vector<std::pair<int32_t, std::string>>& t) {
  Bytes b;
  // 8 zero bytes, the entry count and 4 zero bytes, followed by each id and its NUL-terminated
  // text.
  b.Zero(8).I32(int32_t(t.size())).Zero(4);
  for (const auto& [id, text] : t) b.I32(id).CStr(text);
  return b.Take();
}

// --- qvt.qbn -------------------------------------------------------------------------------
inline std::vector<uint8_t> VersionFile(uint32_t version, int32_t highest_variable,
                                        uint32_t build_value = 7) {
  Bytes b;
  // 4 zero bytes, then the version, the highest variable number and the build value.
  b.Zero(4).U32(version).I32(highest_variable).U32(build_value);
  return b.Take();
}

// --- qvt_list.qbn --------------------------------------------------------------------------
struct ScriptEntry {
  int32_t number;
  std::string name;
  int32_t value = 0;
};
inline std::vector<uint8_t> ScriptListFile(const std::vector<ScriptEntry>& entries,
                                           int32_t count = -1) {
  Bytes b;
  // A count of -1 writes entries.size(). Any other count lets a test make the header disagree with
  // the entries. Each name is length-prefixed with no NUL and is followed by 16 zero bytes and the
  // value.
  b.Zero(8).I32(count < 0 ? int32_t(entries.size()) : count);
  for (const auto& e : entries) {
    b.I32(e.number).I32(int32_t(e.name.size())).Raw(e.name).Zero(16).I32(e.value);
  }
  return b.Take();
}

// --- qvv.qbn -------------------------------------------------------------------------------
struct DeclDraft {
  uint8_t scope = 1;
  uint16_t script = 0;
  uint16_t variable = 1000;
  uint8_t type = 1;
  std::vector<uint32_t> dims = {};
  int64_t integer = 0;
  double real = 0;
  std::vector<uint8_t> text_expression = {};
  uint8_t var_class = 0;
};
inline std::vector<uint8_t> DeclarationFile(const std::vector<DeclDraft>& decls) {
  Bytes b;
  // The count is cut to 16 bits. The initial value written depends on type: 1 writes a 64-bit
  // integer, 2 a double, 3 a 16-bit length and the expression bytes, and any other type writes no
  // value.
  b.Zero(8).U16(uint16_t(decls.size()));
  for (const auto& d : decls) {
    b.U8(d.scope).U8(d.var_class).U16(d.script).U16(d.variable).U8(d.type);
    b.U8(uint8_t(d.dims.size()));
    for (uint32_t dim : d.dims) b.U32(dim);
    if (d.type == 1) b.U64(uint64_t(d.integer));
    if (d.type == 2) b.F64(d.real);
    if (d.type == 3) b.U16(uint16_t(d.text_expression.size())).Raw(d.text_expression);
  }
  return b.Take();
}

// --- qvl.qbn -------------------------------------------------------------------------------
struct LabelDraft {
  std::string name;
  int32_t instruction = 0;
  uint16_t script = 0;
  uint8_t block_depth = 0, loop_depth = 0;
};
inline uint32_t LabelHash(std::string_view name) {
  // Both the stored hashes and the bucket order in LabelFile come from this one function, so they
  // always agree.
  return MurmurHash2(name.data(), name.size());
}

// Labels in the given order with the given bucket table (tests of the search itself).
inline std::vector<uint8_t> RawLabelFile(const std::vector<LabelDraft>& labels,
                                         const std::array<int32_t, 256>& buckets) {
  Bytes b;
  // 8 zero bytes and the label count, then 256 bucket starts. Each label follows as a length byte,
  // its name, its hash, its instruction, script and the two depth bytes. Names longer than 255
  // bytes would have their length byte wrap.
  b.Zero(8).I32(int32_t(labels.size()));
  for (int32_t start : buckets) b.I32(start);
  for (const auto& l : labels) {
    b.U8(uint8_t(l.name.size())).Raw(l.name).U32(LabelHash(l.name)).I32(l.instruction);
    b.U16(l.script).U8(l.block_depth).U8(l.loop_depth);
  }
  return b.Take();
}

// Labels ordered by the top byte of their hash with the matching bucket table, as the compiler
// writes them.
inline std::vector<uint8_t> LabelFile(std::vector<LabelDraft> labels) {
  // A stable sort keeps labels that share a top hash byte in the order they were given.
  std::stable_sort(labels.begin(), labels.end(), [](const LabelDraft& a, const LabelDraft& b) {
    return (LabelHash(a.name) >> 24) < (LabelHash(b.name) >> 24);
  });
  std::array<int32_t, 256> buckets = {};
  // Each bucket holds the index of the first label whose hash top byte equals it, or labels.size()
  // if there is none. For top bytes 0x10, 0x10, 0xA0 this gives bucket 0x10 = 0, bucket 0xA0 = 2
  // and every other bucket = 3. Each bucket is computed on its own, so the loop direction does not
  // change the result.
  for (int top = 255; top >= 0; --top) {
    buckets[size_t(top)] = int32_t(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      if ((LabelHash(labels[i].name) >> 24) == uint32_t(top)) {
        buckets[size_t(top)] = int32_t(i);
        break;
      }
    }
  }
  return RawLabelFile(labels, buckets);
}

// --- qvtNNNNN.qbn --------------------------------------------------------------------------
struct RecordDraft {
  uint8_t arg_id = 0;
  uint8_t selector = 1;
  uint8_t op = 0;
  std::vector<uint8_t> expr = {};
  // A value the compiler computed (a jump target) stored in the length field instead of an
  // expression; the offset is then 0.
  bool computed = false;
  uint32_t computed_length = 0;
};
struct InstructionDraft {
  uint8_t command = 0;
  std::vector<RecordDraft> records = {};
  uint16_t descriptor = 0;
  int32_t line = 1;
};

inline std::vector<uint8_t> ScriptFile(const std::vector<InstructionDraft>& program,
                                       const ScrambleKey& key) {
  // Four sections are built in step. Instructions hold the command, record count and descriptor.
  // Records hold the argument id, a zero byte, selector, op, length and offset. Expressions are
  // concatenated, and each instruction gets one 32-bit line number. expression_size is the running
  // offset into expressions: expressions of 7 and 5 bytes get offsets 0 and 7, and computed
  // records write offset 0 without advancing it.
  Bytes instructions, records, expressions, lines;
  uint32_t expression_size = 0;
  for (const auto& ins : program) {
    instructions.U8(ins.command).U8(uint8_t(ins.records.size())).U16(ins.descriptor);
    lines.I32(ins.line);
    for (const auto& r : ins.records) {
      records.U8(r.arg_id).U8(0).U8(r.selector).U8(r.op);
      if (r.computed) {
        records.U32(r.computed_length).U32(0);
      } else {
        records.U32(uint32_t(r.expr.size())).U32(expression_size);
        expressions.Raw(r.expr);
        expression_size += uint32_t(r.expr.size());
      }
    }
  }
  std::vector<uint8_t> sections[4] = {instructions.Take(), records.Take(), expressions.Take(),
                                      lines.Take()};
  Bytes file;
  // The 32-byte header is the 8-byte magic, the instruction count, the four section sizes and 4
  // zero bytes. Each section is scrambled on its own and its size stays the same, so the header
  // sizes describe the scrambled sections too.
  file.Raw("QVSCRIPT").U32(uint32_t(program.size()));
  for (auto& s : sections) file.U32(uint32_t(s.size()));
  file.Zero(4);
  for (auto& s : sections) {
    ApplyScrambleKey(s.data(), s.size(), key);
    file.Raw(s);
  }
  return file.Take();
}

}  // namespace corvane::script::testing
