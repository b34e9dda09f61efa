// A loaded compiled script: its instructions bound to command handlers (threaded code), their
// argument records and expression bytes used in place inside the file image, and line numbers.
// The argument records start 32 + 4 x N bytes into the image, so they are 4-byte aligned.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "script/format/script_file_formats.h"
#include "script/vm/call_sites.h"
#include "script/vm/command_handler.h"
#include "script/vm/expr_compiled.h"

namespace corvane::script {

// One argument of one instruction, 12 bytes in the file, used in place.
struct ArgRecord {
  uint8_t arg_id;  // which argument definition of the command this record supplies
  uint8_t unused;
  uint8_t selector;  // 1 int, 2 real, 3 text with int arithmetic, 4 text with real arithmetic
  uint8_t op;        // 0 "=", 1 "+=", 2 "-=", 3 "*=", 4 "/=", LET also 5 "%=" 6 "&=" 7 "|=" 8 "^="
  uint32_t expr_length;  // also a jump target (IF/ELSEIF/LOOP) or a resolved GOTO label
  uint32_t expr_offset;  // from the start of the expression section

  // GOSUB label records carry the label index in bytes 2..3 (low byte first).
  uint16_t gosub_label() const { return uint16_t(selector | op << 8); }
  void set_gosub_label(uint16_t index) {
    selector = uint8_t(index);
    op = uint8_t(index >> 8);
  }
};
static_assert(sizeof(ArgRecord) == 12);

// A GOTO record whose label was resolved at load time holds this bias plus the label index in
// its length field.
constexpr uint32_t kResolvedLabelBias = 0x10000000;

struct ScriptProgram {
  bool loaded = false;  // the table entry exists before the file is read; set when it worked
  int32_t instruction_count = 0;

  // The six fields a task copies when it switches to this script.
  vm::CommandHandler* handler_pair[2] = {nullptr, nullptr};  // [0] PauseGate, [1] real handlers
  const uint16_t* descriptors = nullptr;
  const uint8_t* arg_counts = nullptr;
  ArgRecord* const* arg_records = nullptr;  // instruction i's first record
  const uint8_t* expression_data = nullptr;
  const int32_t* line_numbers = nullptr;  // a copy: the section need not be 4-byte aligned

  uint32_t expression_size = 0;  // S3: every record's offset + length lies inside it

  // The records' expressions compiled at load (CompileScriptExpressions): instruction i's first
  // record's compiled form; nullptr when the program was built without them.
  const vm::CompiledExpression* const* compiled_records = nullptr;
  // The instructions pre-decoded for the fast executor (fast_ops.h), one per instruction.
  const vm::FastOp* fast_ops = nullptr;
  // The GOSUB and RETURN instructions decoded for their quick paths (call_sites.h), by
  // instruction; nullptr where an instruction has none, or for the whole program.
  const vm::CallSite* const* call_sites = nullptr;

  // Storage behind the pointers above.
  std::vector<uint8_t> image;  // the whole file, sections unscrambled in place
  std::vector<vm::CommandHandler> gate_handlers, command_handlers;
  std::vector<uint16_t> descriptor_store;
  std::vector<uint8_t> arg_count_store;
  std::vector<ArgRecord*> arg_record_store;
  std::vector<int32_t> line_number_store;
  vm::CompiledScript compiled;
  vm::CallSiteStore call_site_store;
};

// Unscrambles the four sections in place, checks the sizes, every instruction and every record,
// and binds the handlers (the command table must be built). Label names are not resolved yet.
FileCheck ParseScriptProgram(std::vector<uint8_t> image, const ScrambleKey& key,
                             ScriptProgram* out);
// Resolves the constant label names of GOTO and GOSUB through the evaluator's load-time form.
void ResolveConstantLabels(ScriptProgram* program, int32_t (*find_label)(std::string_view));

}  // namespace corvane::script
