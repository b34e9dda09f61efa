// The assembler answers any input with files or messages, never a crash (the test build runs
// under the address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "asm_test_support.h"

namespace corvane::assembler::test {
namespace {

// Makes 300 programs, each with six random lines drawn from keywords, the declared names,
// operators, broken literals such as a lone quote or "0x", and comment markers. Each program
// follows a fixed preamble that declares x, s and g and defines *L, so random lines can refer to
// real names and a real label.
TEST(AssemblerRobustness, RandomLinesGiveFilesOrMessages) {
  const char* vocabulary[] = {"IF",
                              "ELSEIF",
                              "ELSE",
                              "IFEND",
                              "LOOP",
                              "LOOPEND",
                              "WHILE",
                              "WEND",
                              "GOSUB",
                              "RETURN",
                              "GOTO",
                              "MESSAGEEND",
                              "MESSAGELITERAL",
                              "LET",
                              "DIMINT",
                              "WAIT",
                              "global",
                              "local",
                              "int",
                              "str",
                              "x",
                              "s",
                              "g",
                              "*L",
                              "*",
                              "[",
                              "]",
                              "(",
                              ")",
                              ",",
                              "=",
                              "+=",
                              "%=",
                              "==",
                              "-",
                              "+",
                              "~",
                              "!",
                              "`",
                              "#",
                              "@",
                              "53",
                              "1",
                              "-9223372036854775808",
                              "1.5",
                              "\"t\"",
                              "\"表\\\\\"",
                              "str(",
                              "val(",
                              "VAR=",
                              "COUNT=",
                              "\"",
                              "0x",
                              ";",
                              "//"};
  // A fixed seed gives the same programs on every run, so a failure printed with its text can be
  // reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
  // Lengths from 0 to 7 include empty lines and lines longer than most commands take.
  std::uniform_int_distribution<int> length(0, 7);
  for (int program = 0; program < 300; ++program) {
    std::string text = "global int x\nglobal str s\nglobal int g[2, 2]\n*L\n";
    for (int line = 0; line < 6; ++line) {
      int n = length(random);
      // Every word is followed by a space, so tokens such as "str(" and "(" stay separate words
      // unless the assembler itself joins them.
      for (int i = 0; i < n; ++i) text += std::string(vocabulary[pick(random)]) + " ";
      text += "\n";
    }
    AssembledGame game;
    std::string error;
    // A program that assembles must also build a file set, and one that fails must report in the
    // file:line form for main.qvs. Either way the program counts as handled; the sanitizers catch
    // a crash.
    if (Assemble({{"main.qvs", text}}, &game, &error)) {
      std::vector<OutputFile> files;
      EXPECT_TRUE(BuildFileSet(ProjectSettings(), game, &files, &error)) << error;
    } else {
      EXPECT_NE(error.find("main.qvs:"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace corvane::assembler::test
