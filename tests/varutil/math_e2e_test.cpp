// MATH and CURVE in compiled scripts: the functions and how they read x and y, domain errors,
// random numbers for a fixed seed, the CRC-32, the arithmetic text, and one step of a curve.
#include <cmath>
#include <numbers>

#include "varutil_support.h"

namespace corvane::varutil_test {
namespace {

using nlohmann::json;

// r and n start at -1, so a call that stores nothing shows as the value staying -1. s is a text
// target for the error cases, and seen counts random outcomes.
constexpr const char* kGlobals =
    "global real r = -1.0\nglobal int n = -1\nglobal str s\nglobal int seen[3]\n";

TEST(MathScripts, ComputesTheFunctions) {
  struct Case {
    const char* what;
    const char* call;
    double r;  // the value of "r" afterwards
  };
  // SIN and COS evaluate X in real arithmetic, so 3/2 is 1.5. SQRT and ABS take an integer
  // expression as an integer: 9/2 is 4, whose root is 2.0. SQRT also accepts the real 6.25, while
  // ABS of a real X leaves r at -1. ATAN2 passes X as the first argument of atan2: atan2(1, 0) is
  // pi/2.
  const Case cases[] = {
      {"sin of 0", "MATH VAR=r SIN=1 X=0", 0.0},
      {"sin takes x in real arithmetic", "MATH VAR=r SIN=1 X=3/2", std::sin(1.5)},
      {"cos takes x in real arithmetic", "MATH VAR=r COS=1 X=1/2", std::cos(0.5)},
      {"sqrt of an integer expression", "MATH VAR=r SQRT=1 X=9/2", 2.0},
      {"sqrt of a real expression", "MATH VAR=r SQRT=1 X=6.25", 2.5},
      {"tan", "MATH VAR=r TAN=1 X=1.0", std::tan(1.0)},
      {"asin", "MATH VAR=r ASIN=1 X=1", std::numbers::pi / 2},
      {"acos", "MATH VAR=r ACOS=1 X=0.5", std::acos(0.5)},
      {"sinh", "MATH VAR=r SINH=1 X=1", std::sinh(1.0)},
      {"cosh", "MATH VAR=r COSH=1 X=1", std::cosh(1.0)},
      {"tanh", "MATH VAR=r TANH=1 X=1", std::tanh(1.0)},
      {"atan", "MATH VAR=r ATAN=1 X=1", std::numbers::pi / 4},
      {"atan2 is the angle of the point (y, x)", "MATH VAR=r ATAN2=1 X=1 Y=0",
       std::numbers::pi / 2},
      {"abs of an integer expression", "MATH VAR=r ABS=1 X=0-5", 5.0},
      {"abs of a real expression stores nothing", "MATH VAR=r ABS=1 X=0.0-2.5", -1.0},
      {"exp", "MATH VAR=r EXP=1 X=1", std::exp(1.0)},
      {"log", "MATH VAR=r LOG=1 X=1", 0.0},
      {"log10", "MATH VAR=r LOG10=1 X=1000", 3.0},
      {"pow", "MATH VAR=r POW=1 X=2 Y=10", 1024.0},
      {"the first function in table order decides", "MATH VAR=r SQRT=1 SIN=1 X=0", 0.0},
      {"no function stores nothing", "MATH VAR=r X=5", -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assembly is checked first so that a script that did not compile reports the assembler's
    // message rather than a misleading value.
    const UtilityRun run = RunScript(kGlobals, c.call);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 0) << run.error_text;
    // The tolerance allows for rounding differences between the engine's call and the test's own
    // std:: call.
    EXPECT_NEAR(run["r"].get<double>(), c.r, 1e-12);
  }
}

TEST(MathScripts, DomainErrorsGiveTheLibraryResultWithoutAMessage) {
  // Neither domain error sets an error id. sqrt(-1) gives NaN, found by root != root because NaN
  // is unequal to itself. log(0) gives negative infinity, the only value below -1.0e308 here.
  const UtilityRun run = RunScript(
      "global real root\nglobal real logarithm\nglobal int root_is_nan\nglobal int log_is_inf\n",
      "MATH VAR=root SQRT=1 X=0-1\nMATH VAR=logarithm LOG=1 X=0\n"
      "root_is_nan = root != root\nlog_is_inf = logarithm < -1.0e308\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  EXPECT_EQ(run["root_is_nan"], 1);
  EXPECT_EQ(run["log_is_inf"], 1);
}

TEST(MathScripts, ComputesIntegers) {
  struct Case {
    const char* what;
    const char* call;
    int64_t n;
  };
  // EXP of 1 is 2.718..., truncated to 2 in the integer n. 0xCBF43926 is the well-known CRC-32
  // check value of "123456789", and an empty text gives 0. CALC uses the arithmetic text
  // evaluator, so division by 0 and trailing words behave as in its own tests.
  const Case cases[] = {
      {"a real result into an integer truncates", "MATH VAR=n EXP=1 X=1", 2},
      {"CRC-32", "MATH VAR=n CRC32=1 TEXT=\"123456789\"", 0xCBF43926},
      {"CRC-32 of nothing", "MATH VAR=n CRC32=1 TEXT=\"\"", 0},
      {"arithmetic text", "MATH VAR=n CALC=1 TEXT=\"(1+2)*3\"", 9},
      {"arithmetic text divided by 0", "MATH VAR=n CALC=1 TEXT=\"10/0\"", 10},
      {"arithmetic text stops at a word", "MATH VAR=n CALC=1 TEXT=\"7 apples\"", 7},
      {"arithmetic text with a sign after an operator", "MATH VAR=n CALC=1 TEXT=\"2*-3\"", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UtilityRun run = RunScript(kGlobals, c.call);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 0) << run.error_text;
    EXPECT_EQ(run["n"], c.n);
  }
}

// The last argument fixes the seed; 5489 is std::mt19937's default seed. Each RANDOM takes one
// 32-bit output and stores low + output % (high - low + 1).
TEST(MathScripts, RandomNumbersComeFromMt19937SeededWithTheClock) {
  // Seeded with 5489, MT19937 starts 3499211612, 581869302, 3890346734, 3586334585.
  const UtilityRun run =
      RunScript("global int whole\nglobal int tens\nglobal int swapped\nglobal int any\n",
                "MATH VAR=whole RANDOM=1 X=0 Y=4294967295\n"
                "MATH VAR=tens RANDOM=1 X=10 Y=19\n"
                "MATH VAR=swapped RANDOM=1 X=5 Y=3\n"
                "MATH VAR=any RANDOM=1 X=0-9223372036854775807-1 Y=9223372036854775807\n",
                5489);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  // The span 0..4294967295 is 2^32, so the first output 3499211612 is stored unchanged.
  EXPECT_EQ(run["whole"], 3499211612);
  // The span of 10..19 is 10, so the second output is reduced modulo 10 and added to 10.
  EXPECT_EQ(run["tens"], 10 + 581869302 % 10);
  // With X=5 and Y=3 the smaller bound 3 is the base and the span is 3.
  EXPECT_EQ(run["swapped"], 3 + 3890346734 % 3);
  // The span of the whole 64-bit range wraps to 0: the output is taken as it is.
  EXPECT_EQ(run["any"], INT64_MIN + 3586334585);
}

TEST(MathScripts, RandomBetweenSwappedBoundsStaysInside) {
  // 60 draws between the swapped bounds 5 and 3. Any value outside 3..5 sets s. Each of 3, 4 and 5
  // must appear at least once, counted in seen[n - 3]. If the draws are uniform, a value is missed
  // with a chance of about 3·(2/3)^60, below 1e-10.
  const UtilityRun run = RunScript(kGlobals,
                                   "LOOP 60\n"
                                   "  MATH VAR=n RANDOM=1 X=5 Y=3\n"
                                   "  IF n < 3 || n > 5\n"
                                   "    s = \"outside\"\n"
                                   "  ELSE\n"
                                   "    seen[n - 3] += 1\n"
                                   "  IFEND\n"
                                   "LOOPEND\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  EXPECT_EQ(run["s"], "");
  for (int k = 0; k < 3; ++k) EXPECT_GT(run["seen"][k].get<int>(), 0) << k;
}

TEST(MathScripts, ATextResultStopsTheRun) {
  // Each call targets the text variable s: a real function, RANDOM and CALC alike. Every one must
  // stop the run with error id 101140.
  for (const char* call :
       {"MATH VAR=s SIN=1 X=1", "MATH VAR=s RANDOM=1 X=1 Y=2", "MATH VAR=s CALC=1 TEXT=\"1\""}) {
    SCOPED_TRACE(call);
    const UtilityRun run = RunScript(kGlobals, call);
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 101140) << run.error_text;
  }
}

// --- CURVE ---------------------------------------------------------------------------------------

TEST(CurveScripts, StoresOneStepOfTheMotion) {
  struct Case {
    const char* what;
    const char* setup;
    json results;  // state elements 31..34
  };
  // Each setup writes only the p and st elements it needs; the rest stay 0. At rest, p[5] = 10 and
  // p[6] = 4 alone give the halves 5 and 2. The two moving cases differ only in p[4], which
  // changes element 31 from 11 to 16 and element 33 from 30 to 60.
  const Case cases[] = {
      {"at rest: half the screen size", "p[5] = 10\np[6] = 4\n", {5.0, 2.0, 0.0, 0.0}},
      {"fixed (p7): target minus the rate share",
       "p[7] = 1\nst[13] = 50.0\nst[18] = 10.0\nst[16] = 20.0\n",
       {48.0, 0.0, 20.0, 0.0}},
      {"moving (p1 != p2) with factors 2 and 1",
       "p[1] = 1\nst[5] = 100.0\nst[15] = 100.0\nst[6] = 3.0\nst[9] = 1.0\nst[20] = 1.0\n"
       "st[13] = 5.0\nst[16] = 30.0\n",
       {11.0, 0.0, 30.0, 0.0}},
      {"moving with its own factor (p4)",
       "p[1] = 1\np[4] = 1\nst[5] = 100.0\nst[15] = 100.0\nst[6] = 3.0\nst[9] = 1.0\n"
       "st[20] = 1.0\nst[13] = 5.0\nst[16] = 30.0\n",
       {16.0, 0.0, 60.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The declared sizes make state elements 31 to 34 exist. The call is appended after the setup
    // so the arrays hold their values when CURVE reads them.
    const UtilityRun run = RunScript("global int p[8]\nglobal real st[35]\n",
                                     std::string(c.setup) + "CURVE PARAM=p[] STATE=st[]\n");
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 0) << run.error_text;
    const json& state = run["st"];
    ASSERT_EQ(state.size(), 35u);
    // EXPECT_DOUBLE_EQ tolerates a few ulps, so results reached by a different order of real
    // operations still match.
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(state[31 + k].get<double>(), c.results[k]) << k;
  }
}

TEST(CurveScripts, StoresOnlyIntoElementsTheStateHas) {
  // 33 elements: X and Y fit, U and V do not; short arrays read as 0 beyond their end.
  const UtilityRun run = RunScript("global int p[6]\nglobal real st[33]\n",
                                   "p[5] = 10\nst[16] = 40.0\nCURVE PARAM=p[] STATE=st[]\n");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.error_id, 0) << run.error_text;
  ASSERT_EQ(run["st"].size(), 33u);
  // 5.0 is half of p[5] = 10, as in the at-rest case. The shorter arrays change nothing that fits.
  EXPECT_DOUBLE_EQ(run["st"][31].get<double>(), 5.0);
  EXPECT_DOUBLE_EQ(run["st"][32].get<double>(), 0.0);
}

TEST(CurveScripts, RejectsAStateArrayThatIsNotReal) {
  // Both an integer and a text state array stop the run with 101140.
  for (const char* globals :
       {"global int p[8]\nglobal int st[35]\n", "global int p[8]\nglobal str st[35]\n"}) {
    SCOPED_TRACE(globals);
    const UtilityRun run = RunScript(globals, "CURVE PARAM=p[] STATE=st[]\n");
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.error_id, 101140) << run.error_text;
  }
}

}  // namespace
}  // namespace corvane::varutil_test
