// The assembler: turns the .qvs sources of a game into its compiled form (scripts with their
// instructions, argument records and expression bytes, variable declarations, labels), which
// file_set.h then writes as the qvbin file set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "asm/project.h"
#include "asm/symbols.h"

namespace corvane::assembler {

struct SourceFile {
  std::string name;  // file name as listed in the script list (UTF-8), e.g. "main.qvs"
  std::string text;  // UTF-8 source
};

// One 12-byte argument record, as stored in the file.
struct RecordOut {
  uint8_t bytes[12] = {};
};

struct InstructionOut {
  uint8_t command = 0;
  uint16_t descriptor = 0;
  std::vector<RecordOut> records;
  int32_t line = 0;
};

struct ScriptOut {
  std::string name;  // code page 932
  std::vector<InstructionOut> instructions;
  std::vector<uint8_t> expressions;
};

struct DeclarationOut {
  uint8_t scope = 1;  // 1 global, 2 script-local
  uint16_t script = 0;
  VariableInfo variable;
  int64_t initial_integer = 0;
  double initial_real = 0;
  std::vector<uint8_t> initial_text_expression;  // tokens, for strings
};

struct LabelOut {
  std::string name;  // code page 932
  int32_t instruction = 0;
  uint16_t script = 0;
  uint8_t block_depth = 0;
  uint8_t loop_depth = 0;
};

struct AssembledGame {
  std::vector<ScriptOut> scripts;            // by script number
  std::vector<DeclarationOut> declarations;  // system variables first, then the sources'
  std::vector<LabelOut> labels;              // in source order
  int32_t highest_variable = 999;
};

// Assembles the sources in script-number order. On failure returns false; *error holds one
// "<file>:<line>: <message>" line per problem found (up to a limit).
bool Assemble(const std::vector<SourceFile>& sources, AssembledGame* out, std::string* error);

// Packs the counts of a GOSUB's parameters or a RETURN's results into the descriptor:
// integers in bits 3..7, strings in bits 9..13, reals split as (count / 4) in bits 0..2 and
// (count % 4) in bits 14..15.
uint16_t PackCountDescriptor(int integers, int reals, int strings);

}  // namespace corvane::assembler
