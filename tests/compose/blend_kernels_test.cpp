// Blend kernels: the modes against their formulas, every instruction set against the reference
// kernels over every source and destination value, and the worked values of each form.
#include "layer/blend_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compose/blend_oracle.h"
#include "layer/blend_isa_sets.h"
#include "layer/blend_mode_tables.h"
#include "layer/blend_modes.h"

namespace corvane::layer {
namespace {

// F(s, d) as the reference kernels compute it: the opaque form at opacity 256 writes F into
// every byte.
int ReferenceF(int mode, int s, int d) {
  uint8_t dst[4] = {uint8_t(d), 0, 0, 0}, src[4] = {uint8_t(s), 0, 0, 0};
  SelectKernel(ReferenceKernels(), BlendForm::kOpaque, mode, 256)(dst, src, nullptr, {}, 1);
  return dst[0];
}

TEST(BlendModes, EveryModeFollowsItsFormulaForEveryPair) {
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    int mismatches = 0;
    for (int s = 0; s < 256 && mismatches < 5; ++s) {
      for (int d = 0; d < 256 && mismatches < 5; ++d) {
        const int want = testing::Oracle(mode, s, d), got = ReferenceF(mode, s, d);
        if (want != got) {
          ADD_FAILURE() << "mode " << mode << " s=" << s << " d=" << d << ": " << got
                        << " instead of " << want;
          ++mismatches;
        }
      }
    }
  }
}

struct WorkedValue {
  int mode, s, d, f;
};

TEST(BlendModes, WorkedValues) {
  const WorkedValue cases[] = {
      {2, 10, 50, 0},     {2, 50, 10, 40},  // source minus destination
      {4, 0, 0, 0},       {4, 1, 0, 255},    {4, 200, 0, 255},  {10, 0, 255, 253},
      {14, 255, 0, 253},  {16, 0, 77, 0},    {16, 0, 255, 0},   {16, 255, 0, 255},
      {16, 255, 13, 255}, {15, 255, 32, 65}, {15, 255, 33, 64},  // soft light is not monotonic here
  };
  for (const WorkedValue& c : cases) {
    EXPECT_EQ(ReferenceF(c.mode, c.s, c.d), c.f)
        << "mode " << c.mode << " s=" << c.s << " d=" << c.d;
  }
}

// A clear pixel moves d down by one where F < d; modes tell where that is without computing F
// (Keeps) or that it never is (kNeverDarkens). Both must agree with F on every pair.
template <size_t I>
void CheckClearPixelShortcut() {
  using M = blend::Mode<I>;
  int mismatches = 0;
  for (int s = 0; s < 256 && mismatches < 5; ++s) {
    for (int d = 0; d < 256 && mismatches < 5; ++d) {
      const bool keeps = testing::Oracle(int(I), s, d) >= d;
      bool claimed = keeps;
      if constexpr (requires { M::kNeverDarkens; }) claimed = true;
      if constexpr (requires(int x) { M::Keeps(x, x); }) claimed = M::Keeps(s, d);
      if (claimed != keeps) {
        ADD_FAILURE() << "mode " << I << " s=" << s << " d=" << d << ": F >= d is " << keeps;
        ++mismatches;
      }
    }
  }
}

template <size_t... I>
void CheckClearPixelShortcuts(std::index_sequence<I...>) {
  (CheckClearPixelShortcut<I>(), ...);
}

TEST(BlendModes, ClearPixelShortcutsAgreeWithTheModesForEveryPair) {
  BuildSoftLightWeights();
  CheckClearPixelShortcuts(std::make_index_sequence<kBlendModeCount>{});
}

// Kernels may read F from a mode's table instead of computing it; every entry must be F.
TEST(BlendModes, ModeTablesHoldFForEveryPair) {
  BuildModeTables();
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    if ((kModesWithTables >> mode & 1u) == 0) continue;
    int mismatches = 0;
    for (int s = 0; s < 256 && mismatches < 5; ++s) {
      for (int d = 0; d < 256 && mismatches < 5; ++d) {
        const int want = ReferenceF(mode, s, d), got = ModeTable(mode)[s * 256 + d];
        if (want != got) {
          ADD_FAILURE() << "mode " << mode << " s=" << s << " d=" << d << ": " << got
                        << " instead of " << want;
          ++mismatches;
        }
      }
    }
  }
}

// --- One row per case that holds every (s, d) pair in its blue channel ------------------------

struct Rows {
  std::vector<uint8_t> src, dst, rule;
  int32_t pixels = 65536;
};

constexpr int kVaryingAlpha = -1;  // an alpha that varies with the pair
constexpr int kAlphaRuns = -2;     // runs of 37 pixels of alpha 0, 255 and varying alpha in turn

// Pixel s x 256 + d: blue s over d, green and red other mixes, alpha from `alpha` (a fixed value
// or one of the above), rule byte from a scramble of the pair. The runs reach over whole vector
// steps of every instruction set as well as over steps that mix them.
int AlphaOf(int alpha, int s, int d) {
  const int varying = (s * 7 + d * 13) & 255;
  if (alpha == kVaryingAlpha) return varying;
  if (alpha == kAlphaRuns) {
    const int run = ((s * 256 + d) / 37) % 3;
    return run == 0 ? 0 : run == 1 ? 255 : varying;
  }
  return alpha;
}

Rows AllPairs(int alpha) {
  Rows r;
  r.src.resize(65536 * 4 + 4);
  r.dst.resize(65536 * 4 + 4);
  r.rule.resize(65536 * 4 + 4);
  for (int s = 0; s < 256; ++s) {
    for (int d = 0; d < 256; ++d) {
      const size_t i = 4 * (size_t(s) * 256 + d);
      const int a = AlphaOf(alpha, s, d);
      const uint8_t src[4] = {uint8_t(s), uint8_t(d), uint8_t(255 - s), uint8_t(a)};
      const uint8_t dst[4] = {uint8_t(d), uint8_t(s), uint8_t(s ^ d), uint8_t(255 - a)};
      for (int c = 0; c < 4; ++c) {
        r.src[i + c] = src[c];
        r.dst[i + c] = dst[c];
      }
      r.rule[i] = uint8_t((s * 31 + d * 17) & 255);
    }
  }
  return r;
}

struct FormCase {
  BlendForm form;
  int32_t opacity;
  int alpha;  // see AllPairs
  int32_t progress, sharpness;
};

std::string Describe(const FormCase& c, int mode) {
  static const char* kNames[] = {"opaque", "alpha", "rule", "rule-alpha"};
  return std::string(kNames[int(c.form)]) + " mode " + std::to_string(mode) + " opacity " +
         std::to_string(c.opacity) + " alpha " + std::to_string(c.alpha) + " progress " +
         std::to_string(c.progress) + " sharpness " + std::to_string(c.sharpness);
}

const FormCase kFormCases[] = {
    {BlendForm::kOpaque, 256, 255, 256, 0},    {BlendForm::kOpaque, 255, 255, 256, 0},
    {BlendForm::kOpaque, 77, 13, 256, 0},      {BlendForm::kOpaque, 1, 0, 256, 0},
    {BlendForm::kAlpha, 256, -1, 256, 0},      {BlendForm::kAlpha, 256, 0, 256, 0},
    {BlendForm::kAlpha, 256, 255, 256, 0},     {BlendForm::kAlpha, 200, -1, 256, 0},
    {BlendForm::kAlpha, 1, 255, 256, 0},       {BlendForm::kAlpha, 200, 0, 256, 0},
    {BlendForm::kAlpha, 256, -2, 256, 0},      {BlendForm::kAlpha, 255, -2, 256, 0},
    {BlendForm::kRuleAlpha, 256, -2, 100, 64}, {BlendForm::kRule, 256, 255, 100, 64},
    {BlendForm::kRule, 150, 255, 256, 256},    {BlendForm::kRule, 256, 255, 30, -40},
    {BlendForm::kRuleAlpha, 256, -1, 100, 64}, {BlendForm::kRuleAlpha, 256, 255, 256, 200},
    {BlendForm::kRuleAlpha, 99, 0, 256, 0},    {BlendForm::kRuleAlpha, 256, -1, 128, 256},
};

class EveryInstructionSet : public ::testing::TestWithParam<BlendIsa> {};

TEST_P(EveryInstructionSet, GivesTheReferenceBytesForEveryModeFormAndPair) {
  const KernelSet* set = KernelsFor(GetParam());
  if (!set) GTEST_SKIP() << "this processor lacks " << BlendIsaName(GetParam());
  for (const FormCase& c : kFormCases) {
    const Rows start = AllPairs(c.alpha);
    int32_t map[256];
    BuildRuleWeightMap(c.progress, c.sharpness, c.opacity, map);
    const BlendParams params{c.opacity, map};
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
      Rows want = start, got = start;
      SelectKernel(ReferenceKernels(), c.form, mode, c.opacity)(
          want.dst.data(), want.src.data(), want.rule.data(), params, want.pixels);
      SelectKernel(*set, c.form, mode, c.opacity)(got.dst.data(), got.src.data(), got.rule.data(),
                                                  params, got.pixels);
      ASSERT_EQ(got.dst, want.dst) << Describe(c, mode);
    }
  }
}

// Rows of every length up to a few vector widths: the last pixels go through the padded step and
// nothing past the row is written.
TEST_P(EveryInstructionSet, ShortRowsEndExactlyAtTheirLastPixel) {
  const KernelSet* set = KernelsFor(GetParam());
  if (!set) GTEST_SKIP() << "this processor lacks " << BlendIsaName(GetParam());
  // 48 pixels from the middle of the pairs, the first 37 of them blended.
  const Rows all = AllPairs(-1);
  Rows start;
  const size_t from = 4 * 1000, bytes = 4 * 48;
  start.src.assign(all.src.begin() + from, all.src.begin() + from + bytes);
  start.dst.assign(all.dst.begin() + from, all.dst.begin() + from + bytes);
  start.rule.assign(all.rule.begin() + from, all.rule.begin() + from + bytes);
  int32_t map[256];
  BuildRuleWeightMap(90, 100, 256, map);
  const BlendParams params{180, map};
  for (BlendForm form :
       {BlendForm::kOpaque, BlendForm::kAlpha, BlendForm::kRule, BlendForm::kRuleAlpha}) {
    for (int mode : {0, 3, 15, 16}) {
      for (int32_t length = 0; length <= 37; ++length) {
        Rows want = start, got = start;
        SelectKernel(ReferenceKernels(), form, mode, 180)(want.dst.data(), want.src.data(),
                                                          want.rule.data(), params, length);
        SelectKernel(*set, form, mode, 180)(got.dst.data(), got.src.data(), got.rule.data(), params,
                                            length);
        ASSERT_EQ(got.dst, want.dst)
            << "form " << int(form) << " mode " << mode << " length " << length;
      }
    }
  }
}

// The dividing modes share one division; its quotient must be the floor one for every numerator
// and every divisor up to 512, not only for the pairs the modes happen to produce today.
TEST_P(EveryInstructionSet, DividesExactlyOverTheWholeRange) {
  if (!KernelsFor(GetParam())) GTEST_SKIP() << "this processor lacks " << BlendIsaName(GetParam());
  std::vector<uint16_t> a(65536), b(65536), q(65536);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint16_t(i);
  for (int divisor = 1; divisor <= 512; ++divisor) {
    std::fill(b.begin(), b.end(), uint16_t(divisor));
    QuotientsFor(GetParam(), a.data(), b.data(), q.data(), int32_t(q.size()));
    for (size_t i = 0; i < a.size(); ++i) {
      const int want = std::min<int>(255, int(i) / divisor);
      ASSERT_EQ(q[i], want) << i << " / " << divisor;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryInstructionSet,
                         ::testing::Values(BlendIsa::kSse2, BlendIsa::kAvx2, BlendIsa::kAvx512),
                         [](const auto& info) { return std::string(BlendIsaName(info.param)); });

// --- Worked values of the forms ---------------------------------------------------------------

struct Pixel {
  uint8_t b, g, r, a;
  bool operator==(const Pixel&) const = default;
};

Pixel BlendOne(BlendForm form, int mode, int32_t opacity, Pixel src, Pixel dst, uint8_t rule = 0,
               const int32_t* map = nullptr) {
  uint8_t s[4] = {src.b, src.g, src.r, src.a}, d[4] = {dst.b, dst.g, dst.r, dst.a};
  uint8_t r[4] = {rule, 0, 0, 0};
  SelectKernel(ActiveKernels(), form, mode, opacity)(d, s, r, {opacity, map}, 1);
  return {d[0], d[1], d[2], d[3]};
}

TEST(BlendForms, OpaqueFullOpacityInModeZeroCopiesTheAlphaBytes) {
  EXPECT_EQ(BlendOne(BlendForm::kOpaque, 0, 256, {1, 2, 3, 4}, {9, 9, 9, 200}),
            (Pixel{1, 2, 3, 4}));
}

TEST(BlendForms, OpaqueBelowFullOpacityMixesEveryByte) {
  // d + ((s - d) x 128 >> 8): 0 -> 100 gives 50, 200 -> 0 gives 100, alpha 255 -> 0 gives 127
  // (floor of -127.5).
  EXPECT_EQ(BlendOne(BlendForm::kOpaque, 0, 128, {100, 0, 1, 0}, {0, 200, 0, 255}),
            (Pixel{50, 100, 0, 127}));
}

TEST(BlendForms, AlphaFormWithAlphaZeroStillMovesADestinationAboveDownByOne) {
  // w = 1: d + ((s - d) x 1 >> 8) is d - 1 for s < d, d for s >= d; the alpha byte stays.
  EXPECT_EQ(BlendOne(BlendForm::kAlpha, 0, 256, {0, 255, 100, 0}, {255, 0, 100, 77}),
            (Pixel{254, 0, 100, 77}));
}

TEST(BlendForms, AlphaFormWeighsBySourceAlphaPlusOne) {
  // w = 128: 0 over 200 gives 100; w = (128 x 128) >> 8 = 64 at opacity 128: 200 - 50 = 150.
  EXPECT_EQ(BlendOne(BlendForm::kAlpha, 0, 256, {0, 0, 0, 127}, {200, 200, 200, 9}),
            (Pixel{100, 100, 100, 9}));
  EXPECT_EQ(BlendOne(BlendForm::kAlpha, 0, 128, {0, 0, 0, 127}, {200, 200, 200, 9}),
            (Pixel{150, 150, 150, 9}));
}

TEST(BlendForms, RuleFormLeavesPixelsOfWeightOneOrLessAlone) {
  int32_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = i == 7 ? 1 : i == 8 ? -5 : 128;
  EXPECT_EQ(BlendOne(BlendForm::kRule, 0, 256, {0, 0, 0, 0}, {200, 100, 50, 3}, 7, map),
            (Pixel{200, 100, 50, 3}));
  EXPECT_EQ(BlendOne(BlendForm::kRule, 0, 256, {0, 0, 0, 0}, {200, 100, 50, 3}, 8, map),
            (Pixel{200, 100, 50, 3}));
  EXPECT_EQ(BlendOne(BlendForm::kRule, 0, 256, {0, 0, 0, 0}, {200, 100, 50, 3}, 9, map),
            (Pixel{100, 50, 25, 3}));
}

TEST(BlendForms, RuleAlphaWeighsModeZeroBySourceAlphaAndOtherModesByAlphaPlusOne) {
  int32_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = 256;
  // Alpha 0: mode 0 weighs 0 and changes nothing; other modes weigh 256, and
  // d + ((F - d) x 256 >> 16) moves a byte by floor((F - d) / 256): nothing when F >= d (add),
  // down by one when F < d (subtract, F = 0).
  EXPECT_EQ(BlendOne(BlendForm::kRuleAlpha, 0, 256, {0, 0, 0, 0}, {200, 100, 50, 3}, 0, map),
            (Pixel{200, 100, 50, 3}));
  EXPECT_EQ(BlendOne(BlendForm::kRuleAlpha, 1, 256, {255, 255, 0, 0}, {200, 100, 50, 3}, 0, map),
            (Pixel{200, 100, 50, 3}));
  EXPECT_EQ(BlendOne(BlendForm::kRuleAlpha, 2, 256, {0, 0, 0, 0}, {200, 100, 50, 3}, 0, map),
            (Pixel{199, 99, 49, 3}));
  // Alpha 255 in mode 0: W = 256 x 255, 0 over 200 gives 200 + floor(-200 x 65280 / 65536) = 0.
  EXPECT_EQ(BlendOne(BlendForm::kRuleAlpha, 0, 256, {0, 0, 0, 255}, {200, 100, 50, 3}, 0, map),
            (Pixel{0, 0, 0, 3}));
}

// --- The rule weight map ------------------------------------------------------------------------

struct MapCase {
  int32_t progress, sharpness, opacity;
  int index;
  int32_t weight;
};

TEST(RuleWeightMap, Values) {
  const MapCase cases[] = {
      // Hard edge: 256 from 256 - p on.
      {128, 256, 256, 127, 0},
      {128, 256, 256, 128, 256},
      {0, 256, 256, 255, 0},
      {256, 256, 256, 0, 256},
      // Sharpness 0: a uniform fade, e = p, weight p + 1 (and 256 once e reaches 256).
      {100, 0, 256, 0, 101},
      {100, 0, 256, 255, 101},
      {255, 0, 256, 9, 256},
      {256, 0, 256, 9, 256},
      // Sharpness 64 at p = 100: e = 100 x 32 + 100 + 32i - 8192 = 32i - 4892.
      {100, 64, 256, 160, 229},
      {100, 64, 256, 161, 256},
      {100, 64, 256, 0, -4891},
      // Opacity scales: (128 x 101) >> 8 = 50; negative weights shift by floor.
      {100, 0, 128, 0, 50},
      {100, 64, 128, 0, -2446},
      // p = 256 with v < 256 still weighs by rule value: e = 256 x 100 + 256 + 100i - 12800.
      {256, 200, 256, 0, 256},
      {0, 200, 256, 255, -99},
      {0, 200, 256, 0, -25599},
  };
  for (const MapCase& c : cases) {
    int32_t map[256];
    BuildRuleWeightMap(c.progress, c.sharpness, c.opacity, map);
    EXPECT_EQ(map[c.index], c.weight)
        << "p=" << c.progress << " v=" << c.sharpness << " o=" << c.opacity << " i=" << c.index;
  }
}

}  // namespace
}  // namespace corvane::layer
