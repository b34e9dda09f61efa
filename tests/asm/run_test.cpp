// Assembled programs run by the real VM: the lowered structures jump where the source says.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/program.h"
#include "platform/headless/headless_platform.h"
#include "runtime/error_report.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"
#include "script/vm/variables.h"
#include "support/assemble.h"
#include "support/game_run_fixture.h"

namespace corvane::assembler::test {
namespace {

// Builds on the shared game-run fixture, which supplies platform_. Each Run writes its game into a
// fresh folder named after the case, so cases never share files.
class AssembledRun : public corvane::testing::GameRunTest {
 protected:
  // Assembles (a source text or folder) and runs it headless for at most `frames` frames.
  void Run(const std::string& name, const std::string& source, int64_t frames = 100) {
    const std::string dir = testing::FreshGameDir("asm_" + name);
    std::string error;
    ASSERT_TRUE(testing::AssembleProject(source, dir, &error)) << error;
    RunGame(dir, frames);
    // A runtime error fails the case even when out holds the right answer.
    EXPECT_FALSE(runtime::AnyErrorReported()) << name;
  }

  // Instance locks are off and max_frames caps the run, so a script that never reaches EXIT still
  // ends after that many frames.
  void RunGame(const std::string& dir, int64_t frames) {
    engine::RunOptions options;
    options.game_folder = dir;
    options.executable_path = "corvane";
    options.arguments = {"corvane", "--headless", dir};
    options.take_instance_locks = false;
    options.max_frames = frames;
    engine::RunProgram(platform_, options);
  }
};

// Each program leaves its answer in `out` (variable 1000).
TEST_F(AssembledRun, StructuredControlFlowTakesTheWrittenPaths) {
  // Worked answers: continue_while raises x from 1 to 6 and skips the odd values, so out = 2 + 4 +
  // 6 = 12. constants loops ROWS * 2 = 6 times and adds 100 because "ab" + "c" is "abc" and HALF *
  // 4 is 2.0, giving 106. whole_array sets every element to 4 and then g[0, 1] to 1, so out is 4 *
  // 10 + 1 = 41.
  struct Case {
    const char* name;
    const char* body;
    int64_t out;
  } cases[] = {
      {"if_true", "IF 1\n out = 1\nELSE\n out = 2\nIFEND", 1},
      {"if_else", "IF 0\n out = 1\nELSE\n out = 2\nIFEND", 2},
      {"elseif_chain",
       "x = 3\nIF x == 1\n out = 10\nELSEIF x == 2\n out = 20\nELSEIF x == 3\n out = 30\n"
       "ELSE\n out = 40\nIFEND",
       30},
      {"elseif_none", "IF 0\n out = 1\nELSEIF 0\n out = 2\nIFEND\nout += 5", 5},
      {"nested_if", "IF 1\n IF 0\n  out = 1\n ELSE\n  out = 2\n IFEND\n out *= 10\nIFEND", 20},
      {"loop_count", "LOOP 4\n out += 1\nLOOPEND", 4},
      {"loop_zero", "LOOP 0\n out += 1\nLOOPEND\nout += 100", 100},
      {"loop_break", "LOOP\n out += 1\n IF out == 6\n  LOOPBREAK\n IFEND\nLOOPEND", 6},
      {"nested_loops", "LOOP 3\n LOOP 4\n  out += 1\n LOOPEND\nLOOPEND", 12},
      {"break_while", "WHILE 1\n out += 1\n IF out == 3\n  BREAK\n IFEND\nWEND\nout *= 10", 30},
      {"continue_while", "WHILE x < 6\n x += 1\n IF x % 2\n  CONTINUE\n IFEND\n out += x\nWEND",
       12},
      {"break_loop", "LOOP 10\n IF out == 4\n  IF 1\n   BREAK\n  IFEND\n IFEND\n out += 1\nLOOPEND",
       4},
      {"continue_loop", "LOOP 5\n x += 1\n IF x > 2\n  CONTINUE\n IFEND\n out += 1\nLOOPEND", 2},
      {"constants",
       "LOOP ROWS * 2\n out += 1\nLOOPEND\nt = WORD + \"c\"\nr = HALF * 4\n"
       "IF t == \"abc\" && r == 2.0\n out += 100\nIFEND",
       106},
      {"while", "x = 1\nWHILE x < 100\n x *= 2\nWEND\nout = x", 128},
      {"gosub", "GOSUB *twice\nGOSUB *twice\nout += 1\nEXIT\n*twice\nout += 10\nRETURN", 21},
      {"goto_label", "GOTO *skip\nout = 1\n*skip\nout += 7", 7},
      {"real_math", "r = 7.5\nr /= 2\nout = r * 4", 15},
      {"strings", "t = \"ab\"\nt += \"cd\"\nIF t == \"abcd\"\n out = 1\nIFEND", 1},
      {"whole_array", "g[] = 4\ng[0, 1] = 1\nout = g[2, 3] * 10 + g[0, 1]", 41},
      {"arrays", "g[1, 2] = 5\ng[2, 3] = g[1, 2] * 3\nout = g[2, 3] + g[0, 0]", 15},
  };
  // Every case gets the same preamble, so out is always the first user variable, number 1000. Its
  // element 0 is what GetIntegerElement reads after the run.
  for (const auto& c : cases) {
    std::string source =
        "const ROWS = 3\nconst WORD = \"ab\"\nconst HALF = 0.5\n"
        "global int out = 0\nglobal int x\nglobal real r\nglobal str t\nglobal int g[ROWS, 4]\n"
        "*SYSTEM_START\n" +
        std::string(c.body) + "\nEXIT\n";
    Run(c.name, source);
    EXPECT_EQ(vm::GetIntegerElement(1000, 0), c.out) << c.name << ":\n" << c.body;
  }
}

// A constant the assembler folds (a declaration's initial value) equals what the VM computes
// from the same expression at run time, at the edges of 64-bit and real arithmetic too.
TEST_F(AssembledRun, FoldedConstantsEqualTheVmsResults) {
  // Each expression is used twice. As the initial value of a global it is folded by the assembler.
  // As an assignment after *SYSTEM_START it is evaluated by the VM.
  const char* expressions[] = {
      "(-9223372036854775807 - 1) / -1",  // wraps to INT64_MIN
      "(-9223372036854775807 - 1) % -1",
      "7 / 0",
      "-7 / 2",
      "9223372036854775807 + 1",
      "1e30 + 1",  // a real out of the integer range stores INT64_MIN
      "-2.5 * 3",
      "-7.9 * 1",  // truncates toward zero
      "0.1 + 0.2 == 0.3",
      "2.5 > 2",
      "1 < 2 && 0.5 >= 0.5",
  };
  // folded and computed are declared before the f globals, which makes them variables 1000 and
  // 1001, the two the checks compare. Both have 11 elements, one per expression.
  std::string source = "global int folded[11]\nglobal int computed[11]\n";
  std::string body;
  for (size_t i = 0; i < std::size(expressions); ++i) {
    source += "global int f" + std::to_string(i) + " = " + expressions[i] + "\n";
  }
  source += "*SYSTEM_START\n";
  for (size_t i = 0; i < std::size(expressions); ++i) {
    source += "folded[" + std::to_string(i) + "] = f" + std::to_string(i) + "\n";
    source += "computed[" + std::to_string(i) + "] = " + expressions[i] + "\n";
  }
  Run("folded_constants", source + "EXIT\n");
  // FirstError's text names the runtime fault behind a failure before the elements are compared.
  ASSERT_FALSE(runtime::AnyErrorReported()) << runtime::FirstError().text;
  for (int i = 0; i < int(std::size(expressions)); ++i) {
    EXPECT_EQ(vm::GetIntegerElement(1000, i), vm::GetIntegerElement(1001, i)) << expressions[i];
  }
  // Elements 0 and 5 are also checked against INT64_MIN directly, since agreement alone would not
  // show the wrapped and out-of-range results.
  EXPECT_EQ(vm::GetIntegerElement(1000, 0), INT64_MIN);
  EXPECT_EQ(vm::GetIntegerElement(1000, 5), INT64_MIN);
}

// base starts at 40 and is set to 1 during the first call, so the second call adds 1, giving 41.
// This shows the local keeps its value between calls into sub.qvs.
TEST_F(AssembledRun, CallsReachLabelsInOtherScriptsWithTheirLocalVariables) {
  const std::string dir = testing::FreshGameDir("asm_two_scripts");
  std::string error;
  ASSERT_TRUE(testing::AssembleScripts(
      {{"main.qvs", "global int out\n*SYSTEM_START\nGOSUB *add_base\nGOSUB *add_base\nEXIT\n"},
       {"sub.qvs", "local int base = 40\n*add_base\nout += base\nbase = 1\nRETURN\n"}},
      "", dir, &error))
      << error;
  RunGame(dir, 10);
  EXPECT_FALSE(runtime::AnyErrorReported());
  // The local is initialised once, when sub.qvs is first loaded.
  EXPECT_EQ(vm::GetIntegerElement(1000, 0), 41);
}

// A title word other than the one the fixtures use elsewhere must reach the game folder as the
// first line of corvane.ini. The run must then succeed with three loops of 2, so out is 6.
TEST_F(AssembledRun, AnotherTitleWordIsWrittenToTheGameSettingsAndUsedByTheRuntime) {
  const std::string dir = testing::FreshGameDir("asm_title_word");
  std::string error;
  ASSERT_TRUE(testing::AssembleScripts(
      {{"main.qvs", "global int out\n*SYSTEM_START\nLOOP 3\n out += 2\nLOOPEND\nEXIT\n"}},
      "title_word = moorland\n", dir, &error))
      << error;
  std::ifstream ini(dir + "/corvane.ini");
  std::string line;
  std::getline(ini, line);
  EXPECT_EQ(line, "title_word = \"moorland\"");

  RunGame(dir, 10);
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(vm::GetIntegerElement(1000, 0), 6);
}

// The demo needs its generated pictures and sounds to run; tests/demo plays it from its pack.
TEST_F(AssembledRun, TheDemoGameAssembles) {
  // Only assembly is checked here; the demo is not run.
  std::string error;
  EXPECT_TRUE(testing::AssembleProject(std::string(CORVANE_SOURCE_DIR) + "/games/demo",
                                       testing::FreshGameDir("asm_demo"), &error))
      << error;
}

}  // namespace
}  // namespace corvane::assembler::test
