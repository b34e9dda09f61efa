// The expression evaluator on arbitrary token bytes. The first byte picks the entry point (the
// result type and arithmetic); the rest is the expression. A few variables of every type and
// shape exist so that variable, index-list and reference tokens reach real storage.
#include <cstdint>
#include <cstring>

#include "platform/headless/headless_platform.h"
#include "script/vm/error_report.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/variables.h"

namespace {

using namespace corvane;

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::HeadlessPlatform::Settings settings;
  settings.quiet = true;
  static platform::HeadlessPlatform headless(settings);
  platform::Install(&headless);
  vm::AllocateVariableTable(1010);
  const int32_t scalar[] = {1}, row[] = {4}, grid[] = {3, 3};
  vm::DeclareVariable(1000, vm::VarType::kInteger, scalar, 0, {7, 0, ""});
  vm::DeclareVariable(1001, vm::VarType::kReal, row, 1, {0, 2.5, ""});
  vm::DeclareVariable(1002, vm::VarType::kString, row, 1, {0, 0, "abc"});
  vm::DeclareVariable(1003, vm::VarType::kInteger, grid, 2, {3, 0, ""});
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
  vm::ResetErrorReporting();
  vm::Exec().quit = false;
  return 0;
}
