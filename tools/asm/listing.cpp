/*
 * Renders assembled scripts as text. For each script it prints its labels, then one line per
 * instruction with the command's catalog name and a description of each argument record. Record
 * words are read little-endian; for most commands a length and an offset select a slice of the
 * script's expression bytes, which DescribeTokens prints as postfix tokens. Offsets and token
 * lengths are checked against their buffers before use, so bad data shows as a marker in the text
 * instead of ending the listing.
 */
#include "asm/listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/encoding.h"
#include "script/format/command_catalog.h"
#include "script/format/command_ids.h"

namespace corvane::assembler {
namespace {

constexpr uint8_t kElseIf = script::Number(script::CommandId::ELSEIF),
                  kIf = script::Number(script::CommandId::IF),
                  kLoop = script::Number(script::CommandId::LOOP),
                  kMessageEnd = script::Number(script::CommandId::MESSAGEEND),
                  kMessageLiteral = script::Number(script::CommandId::MESSAGELITERAL);

// Little-endian: the bytes 01 02 00 00 give 0x0201, that is 513.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Quoted(std::string_view cp932) {
  return "\"" + platform::Cp932ToUtf8Lossy(cp932) + "\"";
}

// Falls back to "#id" when the command's catalog entry has no argument with that id, or when its
// name is null or empty. The command number must index the catalog.
std::string ArgumentName(int command, int id) {
  for (const auto& a : script::CommandCatalog()[size_t(command)].args) {
    if (a.id == id && a.name && *a.name) return a.name;
  }
  return "#" + std::to_string(id);
}

// Reads a record as: byte 0 the argument id, byte 2 printed after a slash, byte 3 the assignment
// operator, word 4 the length, word 8 the offset. MESSAGEEND prints its first two words as a
// signed pair. For IF, ELSEIF and LOOP, records after the first print their length word as a
// target.
std::string DescribeRecord(const InstructionOut& ins, size_t position, const ScriptOut& script) {
  const uint8_t* r = ins.records[position].bytes;
  uint32_t length = LoadU32(r + 4), offset = LoadU32(r + 8);
  if (ins.command == kMessageEnd) {
    return "(" + std::to_string(int32_t(LoadU32(r))) + ", " +
           std::to_string(int32_t(LoadU32(r + 4))) + ")";
  }
  std::string name = ArgumentName(ins.command, r[0]);
  bool target =
      (ins.command == kIf || ins.command == kElseIf || ins.command == kLoop) && position >= 1;
  if (target) return name + " -> " + std::to_string(length);
  static const char* kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  // Operator codes 0 to 8 map to "=" through "^="; any other code shows as "?=".
  std::string text = name + (r[3] < 9 ? kOps[r[3]] : "?=");
  // Summed in 64 bits so the check cannot wrap. For example, offset 0xFFFFFFF0 with length 0x20
  // counts as outside rather than wrapping to 0x10.
  bool inside = uint64_t(offset) + length <= script.expressions.size();
  if (!inside) return text + "<outside the expressions>";
  const uint8_t* bytes = script.expressions.data() + offset;
  // Argument 0 of MESSAGELITERAL is printed as raw code page 932 text instead of being decoded as
  // tokens.
  if (ins.command == kMessageLiteral && r[0] == 0) {
    return text + Quoted(std::string_view(reinterpret_cast<const char*>(bytes), length));
  }
  return text + "{" + DescribeTokens(bytes, length) + "}/" + std::to_string(r[2]);
}

}  // namespace

// Each token is an op byte, a 16-bit little-endian length, then that many operand bytes. For
// example, 'B' 01 00 FF has length 1 and operand FF, which sign-extends to "-1".
std::string DescribeTokens(const uint8_t* bytes, size_t size) {
  std::string out;
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < 3) return out + "<bad token>";
    uint8_t op = bytes[pos];
    size_t length = size_t(bytes[pos + 1] | bytes[pos + 2] << 8);
    const uint8_t* operand = bytes + pos + 3;
    // Checked against the bytes still left, so an overlong length ends the text with "<bad token>"
    // and nothing past size is read.
    if (length > size - pos - 3) return out + "<bad token>";
    if (!out.empty()) out += ' ';
    char buffer[64];
    switch (op) {
      case 'B':
      case 'W':
      case 'I':
      case 'L': {
        uint64_t v = 0;
        for (size_t i = 0; i < length && i < 8; ++i) v |= uint64_t(operand[i]) << (8 * i);
        // Widths 1 to 7 are sign-extended from the operand's top byte. Eight bytes already fill
        // the value, and any bytes past the eighth are ignored.
        if (length > 0 && length < 8 && (operand[length - 1] & 0x80))
          v |= ~uint64_t(0) << (8 * length);
        std::snprintf(buffer, sizeof buffer, "%" PRId64, int64_t(v));
        out += buffer;
        break;
      }
      case 'F': {
        double d = 0;
        if (length == 8) std::memcpy(&d, operand, 8);
        std::snprintf(buffer, sizeof buffer, "%g", d);
        // %g prints 2.0 as "2", so ".0" is added whenever the text has no '.', no exponent and no
        // 'n' from inf or nan.
        out += std::string(buffer) + (std::strpbrk(buffer, ".en") ? "" : ".0");
        break;
      }
      // The operand's first and last bytes are dropped, and the bytes between them are shown as
      // quoted text.
      case 'M':
        out +=
            length >= 2
                ? Quoted(std::string_view(reinterpret_cast<const char*>(operand) + 1, length - 2))
                : "\"\"";
        break;
      // Prints the op letter, then an optional ` or # marker from operand byte 0, then a number
      // from bytes 1 and 2. A 'V' opens '[', which a later ')' token closes as ']'.
      case 'H':
      case 'V':
      case 'v':
        out += char(op);
        if (length >= 3) {
          if (operand[0] == '`' || operand[0] == '#') out += char(operand[0]);
          out += std::to_string(operand[1] | operand[2] << 8);
        }
        if (op == 'V') out += '[';
        break;
      case ')':
        out += ']';
        break;
      default:
        out += char(op);
    }
    pos += 3 + length;
  }
  return out;
}

std::string ListGame(const AssembledGame& game) {
  std::string out;
  for (size_t s = 0; s < game.scripts.size(); ++s) {
    const ScriptOut& script = game.scripts[s];
    out += "script " + std::to_string(s) + " " + Quoted(script.name) + "\n";
    // Every label of the game is scanned for each script, and only those whose script index
    // matches are printed.
    for (const LabelOut& l : game.labels) {
      if (l.script != s) continue;
      out += "  *" + platform::Cp932ToUtf8Lossy(l.name) + " -> " + std::to_string(l.instruction) +
             " (blocks " + std::to_string(l.block_depth) + ", loops " +
             std::to_string(l.loop_depth) + ")\n";
    }
    for (size_t i = 0; i < script.instructions.size(); ++i) {
      const InstructionOut& ins = script.instructions[i];
      char head[96];
      std::snprintf(head, sizeof head, "  %5zu  line %-5d %s", i, ins.line,
                    script::CommandCatalog()[ins.command].name);
      out += head;
      if (ins.descriptor) out += " [descriptor " + std::to_string(ins.descriptor) + "]";
      for (size_t k = 0; k < ins.records.size(); ++k) out += " " + DescribeRecord(ins, k, script);
      out += "\n";
    }
  }
  return out;
}

}  // namespace corvane::assembler
