// The three ways a script can run: with the fast executor, with the handlers alone (compiled
// forms on, executor off) and with the token loop alone. Every script must leave the same
// variables and error whichever way it runs.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "script/vm/expr_cache.h"
#include "script/vm/fast_ops.h"

namespace corvane::e2e {

enum class ExecutionMode { kFastExecutor, kHandlers, kTokenLoop };

// Calls run() (which runs a game and gives its GameRun) one way and puts the defaults back.
template <class Run>
GameRun InMode(ExecutionMode mode, const Run& run) {
  vm::expr::EnableCompiledForms(mode != ExecutionMode::kTokenLoop);
  vm::EnableFastExecutor(mode == ExecutionMode::kFastExecutor);
  GameRun result = run();
  vm::expr::EnableCompiledForms(true);
  vm::EnableFastExecutor(true);
  return result;
}

inline GameRun RunInMode(const std::string& source, ExecutionMode mode) {
  return InMode(mode, [&] { return RunGame(source); });
}

// A script with values it must leave behind.
struct ModeCase {
  const char* what;
  const char* globals;
  const char* body;         // follows "*SYSTEM_START"
  nlohmann::json expected;  // some of the variables by number (from 1000 in declaration order)
  int error_id;             // 0: the run ends normally
};

// Runs each case's "globals *SYSTEM_START body tail" the three ways: the same variables and
// error, that error, and the expected values.
template <size_t N>
void ExpectModesAgree(const ModeCase (&cases)[N], const char* tail) {
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = std::string(c.globals) + "*SYSTEM_START\n" + c.body + tail;
    const GameRun fast = RunInMode(source, ExecutionMode::kFastExecutor);
    const GameRun handlers = RunInMode(source, ExecutionMode::kHandlers);
    const GameRun tokens = RunInMode(source, ExecutionMode::kTokenLoop);
    ASSERT_TRUE(fast.assembled) << fast.assembler_error;
    EXPECT_EQ(fast.ErrorId(), c.error_id) << fast.ErrorText();
    EXPECT_EQ(fast.dump, handlers.dump);
    EXPECT_EQ(fast.dump, tokens.dump);
    for (const auto& [number, value] : c.expected.items()) {
      EXPECT_EQ(fast.Var(number), value) << "variable " << number;
    }
  }
}

}  // namespace corvane::e2e
