// A variable table with a few declared variables of every type on a quiet headless platform,
// shared by the evaluator, store and command tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/variables.h"
#include "support/quiet_headless.h"
#include "vm_expr/expr_tokens.h"

namespace corvane::vm::testing {

// Variable numbers of the fixture.
enum : int {
  kInt = 1000,       // integer scalar, 5
  kIntGrid = 1001,   // integer [10][20]; (1,2) = 7, (9,19) = 199
  kReal = 1002,      // real scalar, 2.5
  kText = 1003,      // string scalar, "abc"
  kTextList = 1004,  // string [3]: "x", "yy", ""
  kRealList = 1005,  // real [4], all 0.25
  kIntList = 1006,   // integer [6]: 0, 3, 6, ... 15
  kUndeclared = 1500,
  kSysText = 127,  // string system variable [1000] served by the test hook
  kSysReal = 10,   // real system variable without a write rule
  kSysInt = 0,     // integer system variable without a write rule
  kSysUndeclared = 400,
};

inline InitialValue IntInit(int64_t v) {
  InitialValue i;
  i.integer = v;
  return i;
}
inline InitialValue RealInit(double v) {
  InitialValue i;
  i.real = v;
  return i;
}
inline InitialValue TextInit(std::string_view v) {
  InitialValue i;
  i.text = v;
  return i;
}

class VmExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
    UseLoadTimeOpcodes(false);
    SetReferenceOnly(false);
    DeclareVariables();
    SystemVariableHooks hooks;
    hooks.read_text = [](int32_t n, int64_t e, std::string* out) {
      if (n == kSysText && (e & 0xFF) != 0) *out = std::string(1, char(e & 0xFF));
    };
    hooks.read_integer = [](int32_t n, int64_t e) -> int64_t { return n == kSysInt ? 100 + e : 0; };
    previous_hooks_ = SetSystemVariableHooks(hooks);
  }

  void TearDown() override {
    SetSystemVariableHooks(previous_hooks_);
    SetReferenceOnly(false);
    UseLoadTimeOpcodes(false);
    ResetVariableTable();
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
  }

  // A fresh table with the fixture's variables.
  static void DeclareVariables() {
    ASSERT_TRUE(AllocateVariableTable(2000));
    Declare(kInt, VarType::kInteger, {}, IntInit(5));
    Declare(kIntGrid, VarType::kInteger, {10, 20}, {});
    SetElementFromInteger(kIntGrid, 1 * 20 + 2, 7);
    SetElementFromInteger(kIntGrid, 199, 199);
    Declare(kReal, VarType::kReal, {}, RealInit(2.5));
    Declare(kText, VarType::kString, {}, TextInit("abc"));
    Declare(kTextList, VarType::kString, {3}, {});
    SetElementFromText(kTextList, 0, "x");
    SetElementFromText(kTextList, 1, "yy");
    Declare(kRealList, VarType::kReal, {4}, RealInit(0.25));
    Declare(kIntList, VarType::kInteger, {6}, {});
    for (int e = 0; e < 6; ++e) SetElementFromInteger(kIntList, e, 3 * e);
    Declare(kIndirectInteger, VarType::kInteger, {}, {});
    Declare(kIndirectReal, VarType::kReal, {}, {});
    Declare(kIndirectText, VarType::kString, {}, {});
    Declare(kIndirectType, VarType::kInteger, {}, {});
    Declare(kSysText, VarType::kString, {1000}, {});
    Declare(kSysReal, VarType::kReal, {}, {});
    Declare(kSysInt, VarType::kInteger, {16}, {});
  }

  static void Declare(int n, VarType type, std::initializer_list<int32_t> dims,
                      InitialValue initial) {
    ASSERT_TRUE(DeclareVariable(n, type, dims.begin(), int(dims.size()), initial)) << n;
  }

  // The id of the first error reported since the last call (0 for none), then forgets it.
  static int32_t TakeError() {
    const int32_t id = runtime::AnyErrorReported() ? runtime::FirstError().id : 0;
    runtime::ResetErrorReporting();
    runtime::QuitFlag() = false;
    return id;
  }

  corvane::testing::QuietHeadless headless_;
  SystemVariableHooks previous_hooks_;
};

}  // namespace corvane::vm::testing
