// Random sequences of calls: GOSUBs passing integers (in order, out of order, with gaps, many),
// reals and texts beside them or nothing but the label, to subroutines that read every kind of
// parameter and flag, write some parameters, call one level deeper and RETURN values of random
// kinds; the callers read every kind of result and flag. Each program runs with the fast
// executor, with the handlers alone and with the token loop alone, and every run must leave the
// same variables: whatever a call leaves behind in a frame reads the same on every path.
#include <random>
#include <string>
#include <vector>

#include "execution_modes.h"

namespace corvane::e2e {
namespace {

constexpr int kLevels = 3;  // subroutines f0 (called from the main loop) .. f2

class CallProgramWriter {
 public:
  explicit CallProgramWriter(uint32_t seed) : rng_(seed) {}

  std::string Program() {
    text_ =
        "global int acc\nglobal int g[4] = 3\nglobal real q = 1.5\nglobal real rq\n"
        "global str s = \"t\"\nglobal int hits\nglobal str seen\n*SYSTEM_START\nLOOP 6\n";
    for (int k = 3 + Pick(3); k > 0; --k) {
      Line(1, Call(0));
      ReadValues(1, "result");
    }
    // Label index 0 stands for a label looked up by name, so a call to it never takes the quick
    // path: that index (the lowest hash) goes to a label no script calls.
    text_ += "LOOPEND\nEXIT\n*never_called18\nEXIT\n";
    for (int level = 0; level < kLevels; ++level) Subroutine(level);
    return text_;
  }

 private:
  int Pick(int n) { return int(rng_() % unsigned(n)); }

  void Line(int indent, const std::string& line) {
    text_ += std::string(size_t(indent) * 2, ' ') + line + "\n";
  }

  // An element of a value vector: past the count and element 0 now and then.
  std::string Element() {
    static const int kElements[] = {0, 1, 1, 2, 2, 3, 4, 5, 16};
    return std::to_string(kElements[Pick(9)]);
  }

  std::string IntValue() {
    switch (Pick(14)) {
      case 0:
        return std::to_string(Pick(30) - 5);
      case 1:
        return "sys_loop_pass";
      case 2:
        return "g[" + std::to_string(Pick(4)) + "]";
      case 3:
        return "param_int[" + Element() + "] * 3 + 1";
      case 4:
        return "result_int[" + Element() + "]";
      case 5:
        return "acc % 97";
      case 6:
        return "q";  // a real: the value is computed in real arithmetic, by the handler
      default:
        return std::to_string(Pick(9));
    }
  }
  std::string RealValue() {
    switch (Pick(3)) {
      case 0:
        return "q * 2";
      case 1:
        return "param_real[" + Element() + "] + 0.25";
      default:
        return std::to_string(Pick(9));
    }
  }
  std::string TextValue() {
    switch (Pick(3)) {
      case 0:
        return "\"a\"";
      case 1:
        return "s + str(sys_loop_pass)";
      default:
        return "param_str[" + Element() + "] + \"x\"";
    }
  }

  // Named values of a GOSUB or RETURN: mostly integers only (numbered 1..k, with gaps, out of
  // order, or all sixteen), sometimes with reals and texts beside them, sometimes none.
  std::string Values() {
    std::vector<std::string> values;
    const int form = Pick(10);
    if (form == 0) return "";
    if (form == 1) {
      for (int i = 1; i <= 16; ++i) values.push_back("INT" + std::to_string(i) + "=" + IntValue());
    } else {
      std::vector<int> numbers;
      for (int i = 1; i <= 5; ++i) {
        if (Pick(3) != 0) numbers.push_back(i);
      }
      if (form == 2 && numbers.size() > 1) std::swap(numbers.front(), numbers.back());
      for (int i : numbers) values.push_back("INT" + std::to_string(i) + "=" + IntValue());
      // Reals and texts beside the integers, often with gaps below the highest number, so that a
      // later call's count reaches values an earlier call gave and this one does not.
      if (form >= 6) {
        for (const char* kind : {"REAL", "STR"}) {
          static const char* const kSets[] = {"", "1", "2", "3", "13", "123"};
          for (const char* n = kSets[Pick(6)]; *n != '\0'; ++n) {
            values.push_back(kind + std::string(1, *n) + "=" +
                             (kind[0] == 'R' ? RealValue() : TextValue()));
          }
        }
      }
    }
    std::string joined;
    for (const std::string& v : values) joined += (joined.empty() ? " " : ", ") + v;
    return joined;
  }

  std::string Call(int level) { return "GOSUB *f" + std::to_string(level) + Values(); }

  // Folds everything a level can read of its parameters or its callee's results (integers at
  // elements 0..5 and 16, every flag, reals and texts 1..3) into acc, rq, seen and hits.
  void ReadValues(int indent, const std::string& kind) {
    const std::string k = kind + "_";
    std::string ints = "acc = (acc * 7";
    static const int kIntElements[] = {0, 1, 2, 3, 4, 5, 16};
    for (int n = 0; n < 7; ++n) {
      ints +=
          " + " + k + "int[" + std::to_string(kIntElements[n]) + "] * " + std::to_string(2 * n + 1);
    }
    Line(indent, ints + ") % 1000003");
    std::string flags = "acc = (acc * 5 + " + k + "given[0] + " + k + "int_given[0] * 2";
    int weight = 4;
    for (const char* type : {"int_given", "real_given", "str_given", "given"}) {
      for (int e = 1; e <= 4; ++e, weight *= 2) {
        flags += " + " + k + type + "[" + std::to_string(e) + "] * " + std::to_string(weight);
      }
    }
    Line(indent, flags + ") % 1000003");
    Line(indent, "rq = rq * 0.5 + " + k + "real[0] + " + k + "real[1] + " + k + "real[2] * 2 + " +
                     k + "real[3] * 4");
    Line(indent, "seen = " + k + "str[0] + \",\" + " + k + "str[1] + \",\" + " + k +
                     "str[2] + \",\" + " + k + "str[3]");
    Line(indent, "IF seen != \",,,\"");
    Line(indent + 1, "hits = (hits * 3 + 1) % 1000003");
    Line(indent, "IFEND");
  }

  void Subroutine(int level) {
    text_ += "*f" + std::to_string(level) + "\n";
    ReadValues(0, "param");
    if (Pick(3) == 0) Line(0, "param_int[" + Element() + "] += " + IntValue());
    if (Pick(3) == 0) Line(0, "param_real[" + Element() + "] = " + RealValue());
    if (level + 1 < kLevels && Pick(3) != 0) {
      for (int k = 1 + Pick(2); k > 0; --k) {
        Line(0, Call(level + 1));
        ReadValues(0, "result");
      }
      ReadValues(0, "param");
    }
    // Returns that depend on the pass, so that one level gets results of different forms.
    if (Pick(2) == 0) {
      Line(0, "IF sys_loop_pass % 3 == " + std::to_string(Pick(3)));
      Line(1, "RETURN" + Values());
      Line(0, "IFEND");
    }
    Line(0, "RETURN" + Values());
  }

  std::mt19937 rng_;
  std::string text_;
};

TEST(CallValuesRandomPrograms, AgreeWithTheHandlersAndTheTokenLoop) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    const std::string source = CallProgramWriter(seed).Program();
    SCOPED_TRACE(source);
    const GameRun fast = RunInMode(source, ExecutionMode::kFastExecutor);
    ASSERT_TRUE(fast.assembled) << fast.assembler_error;
    EXPECT_EQ(fast.ErrorId(), 0) << fast.ErrorText();
    EXPECT_EQ(fast.dump, RunInMode(source, ExecutionMode::kHandlers).dump);
    EXPECT_EQ(fast.dump, RunInMode(source, ExecutionMode::kTokenLoop).dump);
  }
}

}  // namespace
}  // namespace corvane::e2e
