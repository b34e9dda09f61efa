// Assembler messages name the file and line at fault.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace corvane::assembler::test {
namespace {

TEST(AssemblerErrors, NameTheFileAndLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"FOO 1", "main.qvs:1: unknown command FOO"},
      {"\n\nWAIT NOPE=1", "main.qvs:3: WAIT has no argument NOPE"},
      {"WAIT FRAME=\"x\"", "main.qvs:1: WAIT FRAME takes a number"},
      {"GOTO 5", "main.qvs:1: GOTO LABEL takes a text"},
      {"x = 1", "main.qvs:1: unknown variable x"},
      {"global int n\nn = \"text\"", "main.qvs:2: cannot assign a text"},
      {"global str t\nt -= \"a\"", "main.qvs:2: texts take only = and +="},
      {"global int g[2]\ng[] += 1", "main.qvs:2: a whole variable takes only ="},
      {"const K = 1\nconst K = 2", "main.qvs:2: K is already a name"},
      {"const K = 1\nglobal int K", "main.qvs:2: variable K is declared twice"},
      {"global int n\nconst C = n", "main.qvs:2: a constant value is needed"},
      {"const K = 1\nK = 2", "main.qvs:2: the target of an assignment must be a variable"},
      {"global int n\nglobal real n", "main.qvs:2: variable n is declared twice"},
      {"global int Wait", "main.qvs:1: Wait is a command or keyword"},
      {"global int sys_frame", "main.qvs:1: sys_frame is the name of a system variable"},
      {"global int big[2000, 2001]", "main.qvs:1: big has more than 4000000 elements"},
      {"global int n = 99999999999999999999", "main.qvs:1: number 99999999999999999999 does not"},
      {"global str s = \"open", "main.qvs:1: string without its closing quote"},
      {"\nIF 1\nWAIT 1", "main.qvs:2: IF without IFEND"},
      {"LOOP 2\nIFEND", "main.qvs:2: IFEND without an open IF"},
      {"LOOPEND", "main.qvs:1: LOOPEND without an open LOOP"},
      {"ELSE", "main.qvs:1: ELSE without an open IF"},
      {"IF 1\nELSE\nELSEIF 2\nIFEND", "main.qvs:3: ELSEIF after ELSE"},
      {"IF \"a\"\nIFEND", "main.qvs:1: a condition must be a number"},
      {"IF 1\nBREAK\nIFEND", "main.qvs:2: BREAK outside LOOP and WHILE"},
      {"GOTO *nowhere", "main.qvs:1: unknown label *nowhere"},
      {"*a\n*a", "main.qvs:2: label *a is defined twice"},
      {"WAIT FRAME%=2", "main.qvs:1: only LET takes the operator %="},
      {"MESSAGELITERAL \"a\" + str(1)", "main.qvs:1: MESSAGELITERAL takes a constant text"},
      {"WAIT 1 2 3", "main.qvs:1: WAIT takes no argument at position 3"},
  };
  // A substring search, not equality, because the error may carry more words or other lines; the
  // source and the whole message are printed so a failing case can be told apart from the rest.
  for (const auto& c : cases) {
    std::string error = AssembleError(c.source);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.source << "\n got: " << error;
  }
}

TEST(AssemblerErrors, ReportEveryFaultyLineOfEveryFile) {
  AssembledGame game;
  std::string error;
  // ASSERT rather than EXPECT, since after a successful assembly the searches below would only be
  // run on an empty error text.
  ASSERT_FALSE(Assemble({{"a.qvs", "FOO\nWAIT 1\nBAR"}, {"b.qvs", "GOTO *x"}}, &game, &error));
  EXPECT_NE(error.find("a.qvs:1: unknown command FOO"), std::string::npos) << error;
  EXPECT_NE(error.find("a.qvs:3: unknown command BAR"), std::string::npos) << error;
  EXPECT_NE(error.find("b.qvs:1: unknown label *x"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane::assembler::test
