// The compiled script loader: the section and record checks, handler binding, the load-time
// label resolution and the compiling of every record's expression. Inputs are unscrambled (a
// zero key), so that mutations reach the fields.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/headless/headless_platform.h"
#include "script/format/command_catalog.h"
#include "script/format/command_defs.h"
#include "script/format/script_file_formats.h"
#include "script/vm/evaluator.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/script_program.h"
#include "support/catalog_definitions.h"

namespace {

using namespace corvane;
using namespace corvane::script;

void InstallCatalogDefinitions() {
  CommandDefinitionSet set = corvane::testing::CatalogDefinitions();
  set.errno_texts.assign(kErrnoTextCount, "");
  InstallCommandDefinitions(std::move(set));
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz::InstallQuietHeadless();
  InstallCatalogDefinitions();
}

int32_t FindFixedLabel(std::string_view name) {
  if (name == "start") return 1;
  if (name == "far") return 70000;
  return -1;
}

// What the evaluator and argument access rely on after a successful load.
void CheckLoadedProgram(const ScriptProgram& p) {
  for (int32_t i = 0; i < p.instruction_count; ++i) {
    uint8_t command = p.image[32 + 4 * size_t(i)];
    if (command > 120 || !p.handler_pair[0][i]) __builtin_trap();
    for (uint32_t k = 0; k < p.arg_counts[i]; ++k) {
      const ArgRecord& r = p.arg_records[i][k];
      uint32_t position = k + 1;
      bool jump_record = (command == 44 || command == 11 || command == 55) &&
                         (position == 2 || position == 3) &&
                         ArgumentValueKind(command, r.arg_id) > 2;
      bool message_numbers = command == 81 && position == 1;
      if (jump_record || message_numbers) continue;
      if (uint64_t(r.expr_offset) + r.expr_length > p.expression_size) __builtin_trap();
      // The evaluator may now run the record's bytes without further checks (variables fail
      // harmlessly in the load-time form).
      vm::UseLoadTimeOpcodes(true);
      vm::EvalIntegerIntArith(p.expression_data + r.expr_offset, r.expr_length);
      vm::UseLoadTimeOpcodes(false);
    }
  }
}

// What the quick call paths rely on: every call site's values are records of its instruction,
// numbered 1..16 in increasing order, matching its mask.
void CheckCallSites(const ScriptProgram& p) {
  if (p.call_sites == nullptr) return;
  for (int32_t i = 0; i < p.instruction_count; ++i) {
    const vm::CallSite* site = p.call_sites[i];
    if (site == nullptr) continue;
    const vm::CompiledExpression* first = p.compiled_records[i];
    if (site->value_count > vm::kCallSiteValueCount || site->values < first ||
        site->values + site->value_count > first + p.arg_counts[i]) {
      __builtin_trap();
    }
    uint32_t given = 0;
    int previous = 0;
    for (int k = 0; k < site->value_count; ++k) {
      const int number = site->number[k];
      if (number <= previous || number > vm::kCallSiteValueCount) __builtin_trap();
      if (site->values[k].form != vm::CompiledForm::kProgram) __builtin_trap();
      given |= 1u << number;
      previous = number;
    }
    if (given != site->given || site->dense != (given == (2u << site->value_count) - 2)) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  ScriptProgram program;
  FileCheck check =
      ParseScriptProgram(std::vector<uint8_t>(data, data + size), ScrambleKey{}, &program);
  if (!check.ok()) {
    if (check.detail.empty()) __builtin_trap();
    return 0;
  }
  CheckLoadedProgram(program);
  ResolveConstantLabels(&program, &FindFixedLabel);
  // Every record gets a compiled form (most stay with the token loop); the compiled ones run in
  // both arithmetics (with no variable table, variables give way to the token loop).
  vm::CompileScriptExpressions(&program);
  CheckCallSites(program);
  for (int32_t i = 0; i < program.instruction_count; ++i) {
    for (uint32_t k = 0; k < program.arg_counts[i]; ++k) {
      const vm::CompiledExpression& compiled = program.compiled_records[i][k];
      vm::expr::RunCompiled(compiled, true);
      vm::expr::RunCompiled(compiled, false);
    }
  }
  return 0;
}
