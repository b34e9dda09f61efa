// qvbin\qvtNNNNN.qbn: one compiled script. Loading unscrambles its four sections in place,
// checks that every instruction and record lies inside them, binds every instruction to its
// command handler, and resolves the constant label names of jumps and calls once.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/bytes.h"
#include "base/crc32.h"
#include "script/format/command_defs.h"
#include "script/format/command_ids.h"
#include "script/vm/command_handler.h"
#include "script/vm/evaluator.h"
#include "script/vm/script_program.h"

namespace corvane::script {
namespace {

// ArgRecord structures are cast directly over the record section, so every multi-byte field must
// already be in host order.
static_assert(std::endian::native == std::endian::little,
              "argument records are read in place from the little-endian file image");

// The header is 8 skipped bytes, the instruction count, four section sizes and 4 more skipped
// bytes: 8 + 4 + 16 + 4 = 32.
constexpr size_t kHeaderSize = 32;
// Record capacity is the record section size divided by 12, rounded down; a 65-byte section holds
// 5 records and its last 5 bytes are never used.
constexpr uint32_t kRecordSize = 12;
// A command byte above this would index past the handler table in ParseScriptProgram.
constexpr int kMaxCommandNumber = script::kCommandCount - 1;
constexpr size_t kLabelNameCapacity = 1024;

// Command numbers whose records carry values the compiler computed instead of an expression.
constexpr uint8_t kElseIf = script::Number(script::CommandId::ELSEIF);
constexpr uint8_t kGoto = script::Number(script::CommandId::GOTO);
constexpr uint8_t kGosub = script::Number(script::CommandId::GOSUB);
constexpr uint8_t kIf = script::Number(script::CommandId::IF);
constexpr uint8_t kLoop = script::Number(script::CommandId::LOOP);
constexpr uint8_t kMessageEnd = script::Number(script::CommandId::MESSAGEEND);

// Section 0 starts at byte 32 and each later section starts where the previous one ends.
struct Sections {
  uint32_t count = 0;  // instructions
  uint32_t size[4] = {};
  size_t offset[4] = {};
};

std::string AtInstruction(uint32_t i) {
  return "instruction " + std::to_string(i) + ": ";
}

FileCheck ReadSections(const std::vector<uint8_t>& image, Sections* s) {
  ByteReader reader(image.data(), image.size());
  reader.Skip(8);
  s->count = reader.U32();
  for (uint32_t& size : s->size) size = reader.U32();
  reader.Skip(4);
  // ok() is checked once after all header reads, so a short image is caught here rather than after
  // each field.
  if (!reader.ok()) return FileCheck::Malformed("the file is shorter than its 32-byte header");
  // The product is taken in 64 bits so a count near 2^32 cannot wrap to a small size.
  uint64_t instructions_size = uint64_t(s->count) * 4;
  if (s->size[0] != instructions_size || s->size[3] != instructions_size) {
    return FileCheck::Malformed("the instruction and line-number sections (" +
                                std::to_string(s->size[0]) + " and " + std::to_string(s->size[3]) +
                                " bytes) do not match " + std::to_string(s->count) +
                                " instructions");
  }
  // Offsets accumulate in 64 bits, so the comparison with the image size is exact; sizes 40, 60,
  // 100 and 40 give offsets 32, 72, 132 and 232, with an end of 272.
  uint64_t end = kHeaderSize;
  for (int k = 0; k < 4; ++k) {
    s->offset[k] = static_cast<size_t>(end);
    end += s->size[k];
  }
  if (end > image.size()) {
    return FileCheck::Malformed("the sections add up to " + std::to_string(end) +
                                " bytes, but the file has " + std::to_string(image.size()));
  }
  return {};
}

// Records 2 and 3 of IF, ELSEIF and LOOP carry a jump target in their length field, and record
// 1 of MESSAGEEND two message numbers in its first 8 bytes. Such a record is exempt from the
// expression checks unless it is ever evaluated: IF and ELSEIF read their targets directly,
// whatever value kind the definitions give them; LOOP fetches its records through argument
// access, which evaluates every record whose kind is not "none".
bool CarriesComputedValue(uint8_t command, uint32_t position, uint8_t value_kind) {
  const bool target_position = position == 2 || position == 3;
  if (command == kMessageEnd && position == 1) return true;
  if ((command == kIf || command == kElseIf) && target_position) return true;
  return command == kLoop && target_position &&
         value_kind > static_cast<uint8_t>(ValueKind::kDeferred);
}

FileCheck CheckRecord(const ArgRecord& r, uint8_t command, uint32_t instruction, uint32_t position,
                      uint32_t expression_size) {
  // The kind is looked up by the record's arg_id, not its position, and decides both the exemption
  // and the selector check.
  uint8_t kind = ArgumentValueKind(command, r.arg_id);
  if (CarriesComputedValue(command, position, kind)) return {};
  auto where = [&] {
    return AtInstruction(instruction) + "argument record " + std::to_string(position);
  };
  // Summed in 64 bits so a large offset plus a length cannot wrap back inside; offset 90 with
  // length 20 fails a 100-byte section.
  if (uint64_t(r.expr_offset) + r.expr_length > expression_size) {
    return FileCheck::Malformed(where() + ": the expression at " + std::to_string(r.expr_offset) +
                                " (" + std::to_string(r.expr_length) +
                                " bytes) lies outside the expression section of " +
                                std::to_string(expression_size) + " bytes");
  }
  // Only numeric and string kinds are evaluated by selector, so only their selector byte must be 1
  // to 4.
  bool evaluated_by_selector = kind == static_cast<uint8_t>(ValueKind::kNumeric) ||
                               kind == static_cast<uint8_t>(ValueKind::kString);
  if (evaluated_by_selector && (r.selector < 1 || r.selector > 4)) {
    return FileCheck::Malformed(where() + ": unknown evaluator selector " +
                                std::to_string(r.selector));
  }
  return {};
}

}  // namespace

ScrambleKey ScrambleKeyFor(std::string_view title_word) {
  // The four key bytes are the CRC-32 of the title word, most significant byte first.
  uint32_t crc = Crc32(title_word.data(), title_word.size());
  return {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
}

void ApplyScrambleKey(uint8_t* data, size_t size, const ScrambleKey& key) {
  // Byte j gets key[j mod 4], with j counted from the start of the range passed in, so applying
  // the same key twice restores the bytes.
  for (size_t j = 0; j < size; ++j) data[j] ^= key[j & 3];
}

FileCheck ParseScriptProgram(std::vector<uint8_t> image, const ScrambleKey& key,
                             ScriptProgram* out) {
  ScriptProgram& p = *out;
  // The program is reset first so that nothing from an earlier load survives; it then owns the
  // image, and every pointer set below points into it.
  p = ScriptProgram();
  p.image = std::move(image);
  Sections s;
  FileCheck check = ReadSections(p.image, &s);
  if (!check.ok()) return check;
  // Sections are unscrambled only after their bounds are checked, each with the key restarting at
  // its own first byte; the header is left as read.
  for (int k = 0; k < 4; ++k) ApplyScrambleKey(p.image.data() + s.offset[k], s.size[k], key);

  const uint32_t n = s.count;
  const uint8_t* instructions = p.image.data() + s.offset[0];
  auto* records = reinterpret_cast<ArgRecord*>(p.image.data() + s.offset[1]);
  const uint32_t record_capacity = s.size[1] / kRecordSize;
  // Each instruction gets the pause gate in the first table and its command handler in the second,
  // matching handler_pair below.
  p.gate_handlers.assign(n, vm::PauseGateHandler);
  p.command_handlers.resize(n);
  p.descriptor_store.resize(n);
  p.arg_count_store.resize(n);
  p.arg_record_store.resize(n);
  p.line_number_store.resize(n);
  vm::CommandHandler* table = vm::CommandTable();

  // Instruction i owns arg_count consecutive records starting where instruction i-1's records
  // ended; counts 2, 0 and 3 give starts 0, 2 and 2.
  uint32_t next_record = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* instruction = instructions + 4 * size_t(i);
    uint8_t command = instruction[0];
    uint8_t arg_count = instruction[1];
    if (command > kMaxCommandNumber) {
      return FileCheck::Malformed(AtInstruction(i) + "command number " + std::to_string(command) +
                                  " is above " + std::to_string(kMaxCommandNumber));
    }
    // Written as a subtraction so the sum cannot overflow; next_record never exceeds
    // record_capacity, so the difference cannot wrap.
    if (arg_count > record_capacity - next_record) {
      return FileCheck::Malformed(AtInstruction(i) + "its " + std::to_string(arg_count) +
                                  " argument records run past the record section");
    }
    // Positions are numbered from 1, the numbering CarriesComputedValue expects.
    for (uint32_t k = 0; k < arg_count; ++k) {
      check = CheckRecord(records[next_record + k], command, i, k + 1, s.size[2]);
      if (!check.ok()) return check;
    }
    p.arg_record_store[i] = records + next_record;
    next_record += arg_count;
    // Without an installed command table the handler is left null.
    p.command_handlers[i] = table ? table[command] : nullptr;
    p.arg_count_store[i] = arg_count;
    // Bytes 2 and 3 of the instruction hold the descriptor; the line number comes from the fourth
    // section at the same index.
    p.descriptor_store[i] = LoadU16(instruction + 2);
    p.line_number_store[i] = LoadI32(p.image.data() + s.offset[3] + 4 * size_t(i));
  }

  p.instruction_count = static_cast<int32_t>(n);
  // Table 0 is the pause gate and table 1 the real handlers, the index that HandlerTableSelector
  // gives the dispatch loop.
  p.handler_pair[0] = p.gate_handlers.data();
  p.handler_pair[1] = p.command_handlers.data();
  p.descriptors = p.descriptor_store.data();
  p.arg_counts = p.arg_count_store.data();
  p.arg_records = p.arg_record_store.data();
  // The expression pointer points into the owned image, so it stays valid only while the image is
  // not reallocated.
  p.expression_data = p.image.data() + s.offset[2];
  p.expression_size = s.size[2];
  p.line_numbers = p.line_number_store.data();
  return {};
}

// Expects a program that ParseScriptProgram accepted. A label argument is resolved at load only
// when evaluating it reads no variable; the seen flag is cleared before each evaluation, and
// load-time opcodes stay on for the whole loop.
void ResolveConstantLabels(ScriptProgram* program, int32_t (*find_label)(std::string_view)) {
  char name[kLabelNameCapacity];
  auto constant_label = [&](const ArgRecord& r) -> int32_t {
    vm::ClearVariableSeen();
    uint32_t length = vm::EvalTextIntArith(program->expression_data + r.expr_offset, r.expr_length,
                                           name, sizeof name);
    if (vm::VariableSeen()) return -1;
    // The reported length is clamped to 1023, one less than the name buffer.
    return find_label(std::string_view(name, std::min<size_t>(length, sizeof name - 1)));
  };
  vm::UseLoadTimeOpcodes(true);
  for (int32_t i = 0; i < program->instruction_count; ++i) {
    // The command byte is read again from the instruction section, which starts right after the
    // 32-byte header.
    uint8_t command = program->image[kHeaderSize + 4 * size_t(i)];
    ArgRecord* records = program->arg_record_store[size_t(i)];
    uint8_t arg_count = program->arg_counts[i];
    if (command == kGoto && arg_count > 0) {
      int32_t label = constant_label(records[0]);
      // Only an index below kResolvedLabelBias is stored, as bias plus index, in the length field;
      // a negative result leaves the record as compiled.
      if (label >= 0 && uint32_t(label) < kResolvedLabelBias) {
        records[0].expr_length = kResolvedLabelBias + uint32_t(label);
      }
    } else if (command == kGosub) {
      // An index above 65535 does not fit the record; such a call looks its label up by name
      // when it runs.
      for (uint8_t k = 0; k < arg_count; ++k) {
        ArgRecord& r = records[k];
        // Only records with arg_id 0 carry the label, and each is cleared to 0 before the lookup.
        if (r.arg_id != 0) continue;
        r.set_gosub_label(0);
        int32_t label = constant_label(r);
        // An index of 0 is not stored and keeps the cleared value; an index above 65535 is left
        // for the run-time lookup by name.
        if (label > 0 && label <= 0xFFFF) r.set_gosub_label(uint16_t(label));
      }
    }
  }
  // Load-time opcodes are switched off again so that later evaluations run normally.
  vm::UseLoadTimeOpcodes(false);
}

}  // namespace corvane::script
