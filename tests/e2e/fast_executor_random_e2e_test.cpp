// Random loop programs (counted and WHILE loops, IF chains, BREAK and CONTINUE, LET with every
// integer operator over variables, elements, the pass counter and a real, variables declared
// again or resized inside the loops; IF chains and WHILE loops whose clauses hold only LETs,
// which the executor runs as one record each, with BLOCKBREAK and BLOCKCONTINUE beside them)
// run with the fast
// executor, with the handlers alone and with the token loop alone: every run must leave the same
// variables and the same error, with its line. Indices and divisors are sometimes out of range
// or zero, so that runs also end inside loops with the handlers' errors.
#include <random>
#include <string>

#include "execution_modes.h"

namespace corvane::e2e {
namespace {

class ProgramWriter {
 public:
  explicit ProgramWriter(uint32_t seed) : rng_(seed) {}

  std::string Program() {
    text_ =
        "global int x = 3\nglobal int y = -2\nglobal int a[5] = 1\nglobal real r = 2.5\n"
        "global int w1\nglobal int w2\nglobal int w3\n*SYSTEM_START\n";
    Block(3, 0, 0);
    text_ += "EXIT\n";
    return text_;
  }

 private:
  int Pick(int n) { return int(rng_() % unsigned(n)); }

  std::string Operand() {
    switch (Pick(10)) {
      case 8:
        return Pick(2) ? "-x" : "4611686018427387903";
      case 9:
        return Pick(2) ? "a[(x + y) % 5]" : "(1000 - (y * x))";
      case 0:
        return std::to_string(Pick(9) - 3);
      case 1:
        return "x";
      case 2:
        return "y";
      case 3:
        return "a[" + std::to_string(Pick(11) == 0 ? 5 : Pick(5)) + "]";
      case 4:
        return "a[x % 5]";
      case 5:
        return "sys_loop_pass";
      case 6:
        return "w1";
      default:
        return "(" + Expression(1) + ")";
    }
  }

  std::string Expression(int depth) {
    static const char* const kOperators[] = {"+",  "-",  "*", "/", "%",  "&", "|",
                                             "==", "!=", "<", ">", "<=", ">="};
    std::string e = Operand();
    const int terms = depth > 0 ? Pick(2) : Pick(3);
    for (int k = 0; k < terms; ++k) e += std::string(" ") + kOperators[Pick(13)] + " " + Operand();
    return e;
  }

  void Line(int indent, const std::string& line) {
    text_ += std::string(size_t(indent) * 2, ' ') + line + "\n";
  }

  void Let(int indent) {
    static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
    static const char* const kTargets[] = {"x", "y", "a[2]", "a[y % 5]", "a[sys_loop_pass]"};
    // A value in real arithmetic now and then, which only the handlers compute.
    const std::string value = Pick(6) == 0 ? "r * " + std::to_string(Pick(5) - 2) : Expression(0);
    Line(indent, std::string(kTargets[Pick(5)]) + " " + kAssign[Pick(9)] + " " + value);
  }

  // loops: 0 outside loops; otherwise how deep (the WHILE counters are w1..w3).
  void Block(int depth, int indent, int loops) {
    const int count = 1 + Pick(3);
    for (int s = 0; s < count; ++s) Statement(depth, indent, loops);
  }

  // A command that changes the storage of a variable the loops read: declared again with
  // another shape or type, or resized.
  std::string StorageChange() {
    switch (Pick(5)) {
      case 0:
        return "DIMINT a[" + std::to_string(3 + Pick(6)) + "] " + std::to_string(Pick(5));
      case 1:
        return "VAROP SRC=a[] RESIZE=" + std::to_string(3 + Pick(7));
      case 2:
        return "DIMINT x " + std::to_string(Pick(9));
      case 3:
        return "DIMREAL y 1.5";
      default:
        return "DIMINT y " + std::to_string(Pick(7));
    }
  }

  // A condition the executor decides as a comparison of two slots, or any other expression.
  std::string Condition() {
    static const char* const kCompare[] = {"==", "!=", "<", ">", "<=", ">="};
    static const char* const kSides[] = {"x", "y", "w1", "0", "1", "2", "-1", "a[1]"};
    if (Pick(3) == 0) return Expression(0);
    return std::string(kSides[Pick(8)]) + " " + kCompare[Pick(6)] + " " + kSides[Pick(8)];
  }

  // One to three LETs: a clause body the executor runs inside its block's record.
  void LetBody(int indent) {
    for (int k = 1 + Pick(3); k > 0; --k) Let(indent);
  }

  // An IF chain whose clauses hold only LETs, sometimes with a bare BLOCKBREAK among them
  // (which leaves the chain to its records one by one).
  void LetChain(int indent) {
    Line(indent, "IF " + Condition());
    LetBody(indent + 1);
    if (Pick(6) == 0) {
      Line(indent + 1, "BLOCKBREAK");
      Let(indent + 1);
    }
    for (int k = Pick(4); k > 0; --k) {
      Line(indent, "ELSEIF " + Condition());
      LetBody(indent + 1);
    }
    if (Pick(2)) {
      Line(indent, "ELSE");
      LetBody(indent + 1);
    }
    Line(indent, "IFEND");
  }

  void Statement(int depth, int indent, int loops) {
    const int kind = depth > 0 ? Pick(9) : Pick(2);
    if (loops > 0 && Pick(10) == 0) {
      Line(indent, StorageChange());
    } else if (kind <= 1) {
      Let(indent);
    } else if (kind == 7) {
      LetChain(indent);
    } else if (kind == 8) {
      // A WHILE of LETs alone, or one left or restarted from an IF inside it.
      const std::string w = "w" + std::to_string(loops + 1);
      if (loops >= 3) return LetChain(indent);
      Line(indent, w + " = 0");
      Line(indent, "WHILE " + w + " < " + std::to_string(Pick(6)));
      Line(indent + 1, w + " += 1");
      if (Pick(3) == 0) {
        Line(indent + 1, "IF " + Condition());
        Line(indent + 2, Pick(2) ? "BLOCKBREAK 2" : "BLOCKCONTINUE 2");
        Line(indent + 1, "IFEND");
      }
      LetBody(indent + 1);
      Line(indent, "WEND");
    } else if (kind == 2 && loops > 0) {
      Line(indent, "IF " + Expression(0));
      Line(indent + 1, Pick(2) ? "BREAK" : "CONTINUE");
      Line(indent, "IFEND");
    } else if (kind <= 3) {
      Line(indent, "IF " + Expression(0));
      Block(depth - 1, indent + 1, loops);
      for (int k = Pick(3); k > 0; --k) {
        Line(indent, "ELSEIF " + Expression(0));
        Block(depth - 1, indent + 1, loops);
      }
      if (Pick(2)) {
        Line(indent, "ELSE");
        Block(depth - 1, indent + 1, loops);
      }
      Line(indent, "IFEND");
    } else if (kind == 4 || loops >= 3) {
      Line(indent, "LOOP " + std::to_string(Pick(5)));
      Block(depth - 1, indent + 1, loops + 1);
      Line(indent, "LOOPEND");
    } else {
      const std::string w = "w" + std::to_string(loops + 1);
      Line(indent, w + " = 0");
      Line(indent, "WHILE " + w + " < " + std::to_string(Pick(5)));
      Line(indent + 1, w + " += 1");
      Block(depth - 1, indent + 1, loops + 1);
      Line(indent, "WEND");
    }
  }

  std::mt19937 rng_;
  std::string text_;
};

TEST(FastExecutorRandomPrograms, AgreeWithTheHandlersAndTheTokenLoop) {
  int ended_with_error = 0;
  constexpr uint32_t kPrograms = 60;
  for (uint32_t seed = 1; seed <= kPrograms; ++seed) {
    const std::string source = ProgramWriter(seed).Program();
    SCOPED_TRACE(source);
    const GameRun fast = RunInMode(source, ExecutionMode::kFastExecutor);
    ASSERT_TRUE(fast.assembled) << fast.assembler_error;
    EXPECT_EQ(fast.dump, RunInMode(source, ExecutionMode::kHandlers).dump);
    EXPECT_EQ(fast.dump, RunInMode(source, ExecutionMode::kTokenLoop).dump);
    if (fast.ErrorId() != 0) ++ended_with_error;
  }
  // The programs must exercise both outcomes for the comparison to mean anything.
  EXPECT_GT(ended_with_error, 0);
  EXPECT_LT(ended_with_error, int(kPrograms));
}

}  // namespace
}  // namespace corvane::e2e
