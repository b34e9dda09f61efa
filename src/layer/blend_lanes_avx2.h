// The blend lane type for AVX2: a register of sixteen 16-bit lanes, four pixels. Unpacking and
// packing work within each 128-bit half, so every widening here pairs with an in-lane narrowing.
// Internal linkage throughout (see blend_modes.h).
#pragma once
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "layer/blend_alpha_run.h"
#include "layer/blend_soft_light.h"

namespace corvane::layer::blend {
namespace {

// The dark soft-light weights by pairs of destination values (see DarkSoftLightWeight), built
// with the AVX2 kernels.
alignas(64) std::array<int32_t, 33 * 33> g_soft_light_pairs;

inline void BuildSoftLightPairs() {
  const int16_t* weights = g_soft_light_weights + 256;
  for (int d1 = 0; d1 <= 32; ++d1) {
    for (int d0 = 0; d0 <= 32; ++d0) {
      g_soft_light_pairs[d0 + 33 * d1] =
          static_cast<int32_t>(uint32_t(uint16_t(weights[d1])) << 16 | uint16_t(weights[d0]));
    }
  }
}

struct Avx2 {
  static constexpr int kPixels = 8;
  using Bytes = __m256i;

  struct V {
    __m256i v;
    V() = default;
    V(__m256i x) : v(x) {}
    V(int c) : v(_mm256_set1_epi16(static_cast<int16_t>(c))) {}
    [[gnu::always_inline]] friend V operator+(V a, V b) { return _mm256_add_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator-(V a, V b) { return _mm256_sub_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator*(V a, V b) { return _mm256_mullo_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator>>(V a, int n) { return _mm256_srli_epi16(a.v, n); }
    [[gnu::always_inline]] friend V operator<<(V a, int n) { return _mm256_slli_epi16(a.v, n); }
    [[gnu::always_inline]] friend V operator<(V a, V b) { return _mm256_cmpgt_epi16(b.v, a.v); }
    [[gnu::always_inline]] friend V operator==(V a, V b) { return _mm256_cmpeq_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V Min(V a, V b) { return _mm256_min_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V Max(V a, V b) { return _mm256_max_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V SubSat(V a, V b) { return _mm256_subs_epu16(a.v, b.v); }
    [[gnu::always_inline]] friend V Select(V mask, V a, V b) {
      return _mm256_blendv_epi8(b.v, a.v, mask.v);
    }
    [[gnu::always_inline]] friend bool Any(V mask) { return !_mm256_testz_si256(mask.v, mask.v); }
    // Exact float division, as in the SSE2 lanes. Quotients up to 65535 convert and pack
    // exactly, so the cap is one 16-bit minimum.
    [[gnu::always_inline]] friend V DivMin255(V a, V b) {
      const __m256i zero = _mm256_setzero_si256();
      auto quotient = [](__m256i x, __m256i y) {
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), _mm256_cvtepi32_ps(y)));
      };
      const __m256i lo =
          quotient(_mm256_unpacklo_epi16(a.v, zero), _mm256_unpacklo_epi16(b.v, zero));
      const __m256i hi =
          quotient(_mm256_unpackhi_epi16(a.v, zero), _mm256_unpackhi_epi16(b.v, zero));
      return _mm256_min_epu16(_mm256_packus_epi32(lo, hi), _mm256_set1_epi16(255));
    }
    [[gnu::always_inline]] friend V Div255(V x) {
      return _mm256_srli_epi16(_mm256_mulhi_epu16(x.v, _mm256_set1_epi16(-32639)), 7);
    }
    [[gnu::always_inline]] friend V MulHi(V a, V b) { return _mm256_mulhi_epi16(a.v, b.v); }
    // One gather of pairs: every 32 bits hold two lanes, d0 and d1, and the table of pairs has
    // the weights of both at entry d0 + 33 d1 (d above 32 is read as 32: those lanes may give
    // anything), so the gathered values are the lanes' weights in place.
    [[gnu::always_inline]] friend V DarkSoftLightWeight(V d) {
      const __m256i pair = _mm256_madd_epi16(_mm256_min_epi16(d.v, _mm256_set1_epi16(32)),
                                             _mm256_set1_epi32(33 << 16 | 1));
      return _mm256_i32gather_epi32(g_soft_light_pairs.data(), pair, 4);
    }
  };
  using Mask = V;

  [[gnu::always_inline]] static Bytes Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  [[gnu::always_inline]] static void Store(uint8_t* p, Bytes b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), b);
  }
  [[gnu::always_inline]] static V Lo(Bytes b) {
    return _mm256_unpacklo_epi8(b, _mm256_setzero_si256());
  }
  [[gnu::always_inline]] static V Hi(Bytes b) {
    return _mm256_unpackhi_epi8(b, _mm256_setzero_si256());
  }
  [[gnu::always_inline]] static Bytes Pack(V lo, V hi) { return _mm256_packus_epi16(lo.v, hi.v); }
  [[gnu::always_inline]] static V AlphaOf(V x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x.v, 0xFF), 0xFF);
  }
  [[gnu::always_inline]] static V PerPixelLo(Bytes b) {
    const __m256i twice = _mm256_unpacklo_epi32(b, b);
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(twice, 0), 0);
  }
  [[gnu::always_inline]] static V PerPixelHi(Bytes b) {
    const __m256i twice = _mm256_unpackhi_epi32(b, b);
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(twice, 0), 0);
  }
  // Whether the eight pixels' alpha bytes are all 0 or all 255.
  [[gnu::always_inline]] static AlphaRun RunOf(Bytes s) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if (_mm256_testz_si256(s, alpha)) return AlphaRun::kClear;
    if (_mm256_testc_si256(s, alpha)) return AlphaRun::kSolid;
    return AlphaRun::kMixed;
  }
  // d - 1 in each colour byte above the same byte of f, d elsewhere; the alpha bytes of d.
  // Adding 0xFF takes one away.
  [[gnu::always_inline]] static Bytes DecrementAbove(Bytes d, Bytes f) {
    const __m256i at_most = _mm256_cmpeq_epi8(_mm256_subs_epu8(d, f), _mm256_setzero_si256());
    return _mm256_add_epi8(d, _mm256_andnot_si256(at_most, _mm256_set1_epi32(0x00FFFFFF)));
  }
  // The map entries of the pixels' blue bytes, 0 where an entry is 1 or less.
  [[gnu::always_inline]] static Bytes GatherRuleWeights(const uint8_t* rule, const int32_t* map) {
    const __m256i index = _mm256_and_si256(Load(rule), _mm256_set1_epi32(0xFF));
    const __m256i w = _mm256_i32gather_epi32(map, index, 4);
    return _mm256_and_si256(w, _mm256_cmpgt_epi32(w, _mm256_set1_epi32(1)));
  }
  [[gnu::always_inline]] static Bytes KeepAlpha(Bytes out, Bytes d) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm256_blendv_epi8(out, d, alpha);
  }
  // d + ((f - d) x w x a >> 16) per lane, with w, a <= 256, in 32-bit integers.
  [[gnu::always_inline]] static V BlendWide(V d, V f, V w, V a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i diff = _mm256_sub_epi16(f.v, d.v);
    auto half = [](__m256i x, __m256i y, __m256i z, __m256i base) {
      const __m256i product = _mm256_mullo_epi32(_mm256_mullo_epi32(x, y), z);
      return _mm256_add_epi32(_mm256_srai_epi32(product, 16), base);
    };
    const __m256i lo = half(_mm256_srai_epi32(_mm256_unpacklo_epi16(diff, diff), 16),
                            _mm256_unpacklo_epi16(w.v, zero), _mm256_unpacklo_epi16(a.v, zero),
                            _mm256_unpacklo_epi16(d.v, zero));
    const __m256i hi = half(_mm256_srai_epi32(_mm256_unpackhi_epi16(diff, diff), 16),
                            _mm256_unpackhi_epi16(w.v, zero), _mm256_unpackhi_epi16(a.v, zero),
                            _mm256_unpackhi_epi16(d.v, zero));
    return _mm256_packs_epi32(lo, hi);
  }
};

}  // namespace
}  // namespace corvane::layer::blend
