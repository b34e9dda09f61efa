// The expression evaluator on arbitrary token bytes. The first byte picks the entry point (the
// result type and arithmetic); the rest is the expression. A few variables of every type and
// shape exist so that variable, index-list and reference tokens reach real storage.
// Every input is also evaluated differentially: the compiled forms (the cached one, the text
// programs, and the quick paths the IF and LET handlers use) must agree with the token loop
// whenever they run.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/expr_cache.h"
#include "script/vm/expr_compiled.h"
#include "script/vm/expr_quick.h"
#include "script/vm/expr_slots.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variables.h"

namespace {

using namespace corvane;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz::InstallQuietHeadless();
  vm::AllocateVariableTable(1010);
  const int32_t scalar[] = {1}, row[] = {4}, grid[] = {3, 3}, list[] = {5};
  vm::DeclareVariable(1000, vm::VarType::kInteger, scalar, 0, {7, 0, ""});
  vm::DeclareVariable(1001, vm::VarType::kReal, row, 1, {0, 2.5, ""});
  vm::DeclareVariable(1002, vm::VarType::kString, row, 1, {0, 0, "abc"});
  vm::DeclareVariable(1003, vm::VarType::kInteger, grid, 2, {3, 0, ""});
  vm::DeclareVariable(1004, vm::VarType::kString, scalar, 0, {0, 0, "xy"});
  vm::DeclareVariable(1005, vm::VarType::kInteger, list, 1, {-4, 0, ""});
  // System variables read through the hooks: an integer array, a real and a text.
  const int32_t sixteen[] = {16};
  vm::DeclareVariable(0, vm::VarType::kInteger, sixteen, 1, {0, 0, ""});
  vm::DeclareVariable(10, vm::VarType::kReal, scalar, 0, {0, 0, ""});
  vm::DeclareVariable(125, vm::VarType::kString, scalar, 0, {0, 0, ""});
  vm::SystemVariableHooks hooks;
  hooks.read_integer = [](int32_t n, int64_t e) -> int64_t { return n * 7 + e; };
  hooks.read_real = [](int32_t n, int64_t e) { return n + double(e) / 4; };
  hooks.read_text = [](int32_t n, int64_t, std::string* out) { *out = std::to_string(n); };
  vm::SetSystemVariableHooks(hooks);
}

struct Outcome {
  int64_t integer = 0;
  double real = 0;
  vm::LastVariable last;
  bool failed = false;
};

Outcome Evaluate(const uint8_t* expr, uint32_t length, bool int_arith, bool compiled) {
  vm::expr::EnableCompiledForms(compiled);
  Outcome o;
  if (int_arith) {
    o.integer = vm::EvalIntegerIntArith(expr, length);
  } else {
    o.real = vm::EvalRealRealArith(expr, length);
  }
  o.last = vm::LastVariableRecord();
  o.failed = vm::LastEvaluationFailed();
  vm::expr::EnableCompiledForms(true);
  fuzz::ForgetReports();
  runtime::QuitFlag() = false;
  return o;
}

bool SameReal(double a, double b) {
  return a == b || (a != a && b != b);
}

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The compiled forms against the token loop, on the same bytes.
void CheckCompiledForms(const uint8_t* expr, uint32_t length) {
  for (const bool int_arith : {true, false}) {
    const Outcome fast = Evaluate(expr, length, int_arith, true);
    const Outcome slow = Evaluate(expr, length, int_arith, false);
    Require(fast.failed == slow.failed && fast.integer == slow.integer &&
            SameReal(fast.real, slow.real) && fast.last.number == slow.last.number &&
            fast.last.element == slow.last.element && fast.last.kind == slow.last.kind);
  }
  // Text results: the text programs against the token loop.
  char fast_text[4096], slow_text[4096];
  vm::expr::EnableCompiledForms(true);
  const uint32_t fast_length = vm::EvalTextIntArith(expr, length, fast_text, sizeof fast_text);
  const vm::LastVariable fast_last = vm::LastVariableRecord();
  const int fast_indices = vm::LastIndexCount();
  fuzz::ForgetReports();
  runtime::QuitFlag() = false;
  vm::expr::EnableCompiledForms(false);
  const uint32_t slow_length = vm::EvalTextIntArith(expr, length, slow_text, sizeof slow_text);
  const vm::LastVariable slow_last = vm::LastVariableRecord();
  Require(fast_length == slow_length && std::memcmp(fast_text, slow_text, fast_length) == 0 &&
          fast_last.number == slow_last.number && fast_last.element == slow_last.element &&
          fast_indices == vm::LastIndexCount());
  vm::expr::EnableCompiledForms(true);
  fuzz::ForgetReports();
  runtime::QuitFlag() = false;

  std::vector<vm::MixedStep> mixed;
  std::vector<vm::IntStep> steps;
  vm::CompiledExpression compiled;
  if (!vm::CompileExpression(expr, length, &mixed, &steps, &compiled)) return;
  compiled.mixed = mixed.data();
  compiled.steps = steps.data();
  const Outcome slow = Evaluate(expr, length, true, false);
  int64_t value = 0;
  if (vm::expr::QuickIntegerValue(compiled, &value)) {
    Require(!slow.failed && value == slow.integer);
  }
  if (vm::slots::RunProgramOnce(compiled.steps, compiled.int_count, &value) == 1) {
    Require(!slow.failed && value == slow.integer);
  }
  int64_t* target = nullptr;
  if (vm::slots::TargetOnce(compiled.steps, compiled.int_count, &target) == 1) {
    const vm::VariableRecord* r = vm::FindVariable(slow.last.number);
    Require(!slow.failed && r != nullptr && r->type == vm::VarType::kInteger &&
            target == r->ints.data() + slow.last.element);
  }
  vm::VariableRecord* record = nullptr;
  int64_t element = 0;
  if (vm::expr::QuickIntegerTarget(compiled, &record, &element)) {
    Require(!slow.failed && record == vm::FindVariable(slow.last.number) &&
            element == slow.last.element && record->type == vm::VarType::kInteger);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size < 1) return 0;
  const uint8_t* expr = data + 1;
  uint32_t length = static_cast<uint32_t>(size - 1);
  char text[4096];
  switch (data[0] % 8) {
    case 0:
      vm::EvalIntegerIntArith(expr, length);
      break;
    case 1:
      vm::EvalIntegerRealArith(expr, length);
      break;
    case 2:
      vm::EvalRealIntArith(expr, length);
      break;
    case 3:
      vm::EvalRealRealArith(expr, length);
      break;
    case 4:
      vm::EvalTextIntArith(expr, length, text, sizeof text);
      break;
    case 5:
      vm::EvalTextRealArith(expr, length, text, sizeof text);
      break;
    case 6:  // the load-time form that label resolution uses
      vm::UseLoadTimeOpcodes(true);
      vm::ClearVariableSeen();
      vm::EvalTextIntArith(expr, length, text, 1024);
      vm::UseLoadTimeOpcodes(false);
      break;
    default:  // reference-only, as output arguments are evaluated
      vm::SetReferenceOnly(true);
      vm::EvalIntegerIntArith(expr, length);
      vm::SetReferenceOnly(false);
      break;
  }
  fuzz::ForgetReports();
  runtime::QuitFlag() = false;
  CheckCompiledForms(expr, length);
  return 0;
}
