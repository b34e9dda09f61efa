/*
 * Builds the set of files the runtime loads: configuration, error texts, command definitions, a
 * version record, the script list, variable declarations, a hashed label table, one scrambled file
 * per script, and a JSON map of variable names. BuildFileSet first checks the limits imposed by
 * fixed-width fields, then derives the 4-byte scramble key from the title word. It then calls each
 * writer in a fixed order and appends the named results to out. The binary writers append
 * little-endian values through Writer, and most files begin with zero bytes followed by a count.
 */
#include "asm/file_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/crc32.h"
#include "base/murmur_hash.h"
#include "platform/encoding.h"
#include "runtime/error_catalog.h"
#include "script/format/command_catalog.h"
#include "script/format/config_format.h"

namespace corvane::assembler {
namespace {

// Written into the version file after its four leading zero bytes.
constexpr uint32_t kFormatVersion = 555;
// The limit applies to the code page 932 bytes of the title, not to UTF-8 characters.
constexpr size_t kMaxTitleBytes = 128;

// Writes every multi-byte value little-endian, whatever the host's byte order; U64 writes the low
// 32 bits first.
class Writer {
 public:
  std::vector<uint8_t> bytes;

  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Text(const std::string& s) { Bytes(s.data(), s.size()); }
  void CString(const std::string& s) {
    Text(s);
    U8(0);
  }
};

// A null text becomes empty, and the lossy conversion never fails.
std::string Cp932(const char* utf8) {
  return platform::Utf8ToCp932Lossy(utf8 ? utf8 : "");
}

}  // namespace

// The key is the CRC32 of the word's code page 932 bytes, stored most significant byte first. For
// example, 0x11223344 gives the key 11 22 33 44.
void ScrambleKey(const std::string& title_word, uint8_t key[4]) {
  // The runtime holds the word as a game text (code page 932).
  std::string word = platform::Utf8ToCp932Lossy(title_word);
  uint32_t crc = Crc32(word.data(), word.size());
  for (int i = 0; i < 4; ++i) key[i] = uint8_t(crc >> (24 - 8 * i));
}

// Booleans become 0 or 1. The title arrives already converted and length-checked by BuildFileSet.
std::vector<uint8_t> ConfigurationFile(const ProjectSettings& p, const std::string& title) {
  script::ConfigurationRecord r;
  r.screen_width = p.screen_width;
  r.screen_height = p.screen_height;
  r.show_window_after_first_frame = p.show_window_after_first_frame ? 1 : 0;
  std::copy(std::begin(p.image_extension_order), std::end(p.image_extension_order),
            r.image_extension_order);
  std::copy(std::begin(p.sound_extension_order), std::end(p.sound_extension_order),
            r.sound_extension_order);
  r.game_thread = p.game_thread ? 1 : 0;
  r.developer_mode = p.developer_mode ? 1 : 0;
  r.sound_switch = p.sound;
  r.resizable_frame = p.resizable_frame;
  r.window_style = p.window_style;
  r.loose_first_development = p.loose_first_development ? 1 : 0;
  r.loose_first_packed = p.loose_first_packed ? 1 : 0;
  r.title = title;
  return script::WriteConfigurationRecord(r);
}

// Layout: 8 zero bytes, the entry count, 4 zero bytes, then each entry as its id and a
// zero-terminated text.
std::vector<uint8_t> ErrorTextFile() {
  const auto& texts = runtime::ErrorTextCatalog();
  Writer w;
  w.Zeros(8);
  w.I32(int32_t(texts.size()));
  w.Zeros(4);
  for (const auto& t : texts) {
    w.I32(t.id);
    w.CString(Cp932(t.text));
  }
  return w.bytes;
}

std::vector<uint8_t> CommandDefinitionFile() {
  const auto& commands = script::CommandCatalog();
  Writer w;
  w.Zeros(8);
  w.U32(uint32_t(commands.size()));
  w.Zeros(4);
  for (const auto& c : commands) {
    // Definition k describes argument id k: lay the arguments out by id, gaps as placeholders.
    std::vector<const script::ArgumentEntry*> by_id;
    for (const auto& a : c.args) {
      // Arguments with ids 0 and 2 give three slots, the middle one left null and written as a
      // placeholder.
      if (a.id >= by_id.size()) by_id.resize(a.id + 1, nullptr);
      by_id[a.id] = &a;
    }
    w.CString(Cp932(c.name));
    w.U8(uint8_t(by_id.size()));
    for (const script::ArgumentEntry* a : by_id) {
      w.CString(a ? Cp932(a->name) : std::string());
      w.U8(a ? a->value_kind : 3);
      w.U8(a ? a->check_code : 0);
    }
  }
  // After all commands come the errno texts and then the raw bytes of the named-key table; no
  // count is written for either.
  for (const char* text : script::ErrnoTextCatalog()) w.CString(Cp932(text));
  const auto& keys = script::NamedKeyTableCatalog();
  w.Bytes(keys.data(), keys.size());
  return w.bytes;
}

std::vector<uint8_t> VersionFile(const AssembledGame& game, uint32_t build_value) {
  Writer w;
  w.Zeros(4);
  w.U32(kFormatVersion);
  w.I32(game.highest_variable);
  w.U32(build_value);
  return w.bytes;
}

// Each entry is the script index, the name length, the name bytes without a terminator, 16 zero
// bytes and a zero value.
std::vector<uint8_t> ScriptListFile(const AssembledGame& game) {
  Writer w;
  w.Zeros(8);
  w.I32(int32_t(game.scripts.size()));
  for (size_t i = 0; i < game.scripts.size(); ++i) {
    const std::string& name = game.scripts[i].name;
    w.I32(int32_t(i));
    w.I32(int32_t(name.size()));
    w.Text(name);
    w.Zeros(16);
    w.I32(0);  // per-script value
  }
  return w.bytes;
}

// The 16-bit count is safe because BuildFileSet rejects more than 0xFFFF declarations. Each
// dimension is a 32-bit value, and the initial value depends on the type.
std::vector<uint8_t> DeclarationFile(const AssembledGame& game) {
  Writer w;
  w.Zeros(8);
  w.U16(uint16_t(game.declarations.size()));
  for (const DeclarationOut& d : game.declarations) {
    w.U8(d.scope);
    w.U8(0);  // class
    w.U16(d.script);
    w.U16(d.variable.number);
    w.U8(uint8_t(d.variable.type));
    w.U8(uint8_t(d.variable.dimensions.size()));
    for (uint32_t dim : d.variable.dimensions) w.U32(dim);
    switch (d.variable.type) {
      case ValueType::kInteger:
        w.U64(uint64_t(d.initial_integer));
        break;
      case ValueType::kReal: {
        uint64_t bits;
        // The real's 8 in-memory bytes are written as one 64-bit value.
        std::memcpy(&bits, &d.initial_real, 8);
        w.U64(bits);
        break;
      }
      case ValueType::kString: {
        std::vector<uint8_t> expr = d.initial_text_expression;
        // An empty initial text becomes a string literal token for the empty text, the same bytes
        // EmitStringLiteral writes for "".
        if (expr.empty()) expr = {'M', 2, 0, '"', '"'};
        w.U16(uint16_t(expr.size()));
        w.Bytes(expr.data(), expr.size());
        break;
      }
    }
  }
  return w.bytes;
}

// Hashes each name with MurmurHash2 and writes 256 bucket starts. Bucket b holds the index of the
// first label whose top hash byte is at least b. For top bytes 00, 05, 05, FF, bucket 0 is 0,
// buckets 1 to 5 are 1, and buckets 6 to 255 are 3. The run for byte b ends where bucket b+1
// starts, or at the count for 255. The stable sort keeps the game's order within a bucket.
std::vector<uint8_t> LabelFile(const AssembledGame& game) {
  struct Entry {
    const LabelOut* label;
    uint32_t hash;
  };
  std::vector<Entry> entries;
  for (const LabelOut& l : game.labels) {
    entries.push_back({&l, MurmurHash2(l.name.data(), l.name.size())});
  }
  // Ordered by the top byte of the hash so that the bucket table points into runs.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return (a.hash >> 24) < (b.hash >> 24); });
  Writer w;
  w.Zeros(8);
  w.I32(int32_t(entries.size()));
  size_t next = 0;
  for (uint32_t bucket = 0; bucket < 256; ++bucket) {
    while (next < entries.size() && (entries[next].hash >> 24) < bucket) ++next;
    w.I32(int32_t(next));
  }
  for (const Entry& e : entries) {
    // The name length fits one byte because BuildFileSet rejects names longer than 255 bytes.
    w.U8(uint8_t(e.label->name.size()));
    w.Text(e.label->name);
    w.U32(e.hash);
    w.I32(e.label->instruction);
    w.U16(e.label->script);
    w.U8(e.label->block_depth);
    w.U8(e.label->loop_depth);
  }
  return w.bytes;
}

// Three sections are built in step: a 4-byte entry per instruction, the fixed-size records copied
// whole, and one line number per instruction. The expression bytes are the third of the four
// scrambled sections. The header gives the instruction count and then each section's size in
// bytes, and it is not scrambled.
std::vector<uint8_t> ScriptFile(const ScriptOut& script, const uint8_t key[4]) {
  Writer instructions, records, lines;
  for (const InstructionOut& ins : script.instructions) {
    instructions.U8(ins.command);
    instructions.U8(uint8_t(ins.records.size()));
    instructions.U16(ins.descriptor);
    for (const RecordOut& r : ins.records) records.Bytes(r.bytes, sizeof(r.bytes));
    lines.I32(ins.line);
  }
  Writer w;
  w.Zeros(8);
  w.U32(uint32_t(script.instructions.size()));
  w.U32(uint32_t(instructions.bytes.size()));
  w.U32(uint32_t(records.bytes.size()));
  w.U32(uint32_t(script.expressions.size()));
  w.U32(uint32_t(lines.bytes.size()));
  w.Zeros(4);
  // Each section is scrambled on its own, the key restarting at the section's first byte.
  const std::vector<uint8_t>* sections[] = {&instructions.bytes, &records.bytes,
                                            &script.expressions, &lines.bytes};
  for (const std::vector<uint8_t>* section : sections) {
    // XOR with the same key restores each byte, provided j is counted from the start of each
    // section.
    for (size_t j = 0; j < section->size(); ++j) w.U8((*section)[j] ^ key[j % 4]);
  }
  return w.bytes;
}

// Skips numbers below 1000, the range the parser looks up as system variables. Each key is the
// number as decimal text; the ordered object keeps declaration order, and a repeated number
// overwrites the earlier entry. The output is indented by 2 and ends with a newline.
std::string VariableNamesJson(const AssembledGame& game) {
  nlohmann::ordered_json names = nlohmann::ordered_json::object();
  for (const DeclarationOut& d : game.declarations) {
    if (d.variable.number < 1000) continue;
    nlohmann::ordered_json entry;
    entry["name"] = d.variable.name;
    entry["type"] = ValueTypeName(d.variable.type);
    entry["scope"] = d.scope == 2 ? "local" : "global";
    if (d.scope == 2) entry["script"] = d.script;
    entry["dimensions"] = d.variable.dimensions;
    names[std::to_string(d.variable.number)] = entry;
  }
  return names.dump(2) + "\n";
}

// All checks run before out is cleared, so a failed call leaves out untouched.
bool BuildFileSet(const ProjectSettings& project, const AssembledGame& game,
                  std::vector<OutputFile>* out, std::string* error) {
  std::string title;
  if (!platform::Utf8ToCp932(project.title, &title)) {
    *error = "the title cannot be written in code page 932";
    return false;
  }
  if (title.size() > kMaxTitleBytes) {
    *error = "the title is longer than 128 bytes";
    return false;
  }
  if (game.declarations.size() > 0xFFFF) {
    *error = "too many variable declarations";
    return false;
  }
  for (const LabelOut& l : game.labels) {
    if (l.name.size() > 255) {
      *error = "a label name is longer than 255 bytes";
      return false;
    }
  }
  uint8_t key[4];
  ScrambleKey(project.title_word, key);
  out->clear();
  out->push_back({"qvcfg.qbn", ConfigurationFile(project, title)});
  out->push_back({"qve.qbn", ErrorTextFile()});
  out->push_back({"qvc.qbn", CommandDefinitionFile()});
  out->push_back({"qvt.qbn", VersionFile(game, project.build_value)});
  out->push_back({"qvt_list.qbn", ScriptListFile(game)});
  out->push_back({"qvv.qbn", DeclarationFile(game)});
  out->push_back({"qvl.qbn", LabelFile(game)});
  for (size_t i = 0; i < game.scripts.size(); ++i) {
    char name[32];
    // Names each script file from its zero-padded five-digit index, such as qvt00000.qbn for the
    // first script.
    std::snprintf(name, sizeof(name), "qvt%05zu.qbn", i);
    out->push_back({name, ScriptFile(game.scripts[i], key)});
  }
  std::string names = VariableNamesJson(game);
  out->push_back({"qvv_names.json", std::vector<uint8_t>(names.begin(), names.end())});
  return true;
}

}  // namespace corvane::assembler
