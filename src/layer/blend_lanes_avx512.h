// The blend lane type for AVX-512 (F and BW): a register of thirty-two 16-bit lanes, eight
// pixels; comparisons give mask registers. Unpacking and packing work within each 128-bit
// quarter, as with AVX2. Internal linkage throughout (see blend_modes.h).
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "layer/blend_alpha_run.h"
#include "layer/blend_soft_light.h"

namespace corvane::layer::blend {
namespace {

struct Avx512 {
  static constexpr int kPixels = 16;
  using Bytes = __m512i;
  using Mask = __mmask32;

  struct V {
    __m512i v;
    V() = default;
    V(__m512i x) : v(x) {}
    V(int c) : v(_mm512_set1_epi16(static_cast<int16_t>(c))) {}
    [[gnu::always_inline]] friend V operator+(V a, V b) { return _mm512_add_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator-(V a, V b) { return _mm512_sub_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator*(V a, V b) { return _mm512_mullo_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator>>(V a, int n) { return _mm512_srli_epi16(a.v, n); }
    [[gnu::always_inline]] friend V operator<<(V a, int n) { return _mm512_slli_epi16(a.v, n); }
    [[gnu::always_inline]] friend Mask operator<(V a, V b) {
      return _mm512_cmplt_epi16_mask(a.v, b.v);
    }
    [[gnu::always_inline]] friend Mask operator==(V a, V b) {
      return _mm512_cmpeq_epi16_mask(a.v, b.v);
    }
    [[gnu::always_inline]] friend V Min(V a, V b) { return _mm512_min_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V Max(V a, V b) { return _mm512_max_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V SubSat(V a, V b) { return _mm512_subs_epu16(a.v, b.v); }
    [[gnu::always_inline]] friend V Select(Mask mask, V a, V b) {
      return _mm512_mask_blend_epi16(mask, b.v, a.v);
    }
    // Any(mask) is the plain lanes' Any(bool): a mask register is an integer, true when a bit is
    // set. Exact float division: numerator and divisor are below 2^24, so the rounded quotient
    // never reaches the next integer. Quotients up to 65535 convert and pack exactly (the packing
    // saturates nothing), so the cap is one 16-bit minimum.
    [[gnu::always_inline]] friend V DivMin255(V a, V b) {
      const __m512i zero = _mm512_setzero_si512();
      auto quotient = [](__m512i x, __m512i y) {
        return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(x), _mm512_cvtepi32_ps(y)));
      };
      const __m512i lo =
          quotient(_mm512_unpacklo_epi16(a.v, zero), _mm512_unpacklo_epi16(b.v, zero));
      const __m512i hi =
          quotient(_mm512_unpackhi_epi16(a.v, zero), _mm512_unpackhi_epi16(b.v, zero));
      return _mm512_min_epu16(_mm512_packus_epi32(lo, hi), _mm512_set1_epi16(255));
    }
    [[gnu::always_inline]] friend V Div255(V x) {
      return _mm512_srli_epi16(_mm512_mulhi_epu16(x.v, _mm512_set1_epi16(-32639)), 7);
    }
    [[gnu::always_inline]] friend V MulHi(V a, V b) { return _mm512_mulhi_epi16(a.v, b.v); }
    // One two-register permutation: 64 entries from 256 on, by the low six bits of d.
    [[gnu::always_inline]] friend V DarkSoftLightWeight(V d) {
      const int16_t* weights = g_soft_light_weights + 256;
      return _mm512_permutex2var_epi16(_mm512_load_si512(weights), d.v,
                                       _mm512_load_si512(weights + 32));
    }
  };

  [[gnu::always_inline]] static Bytes Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, Bytes b) { _mm512_storeu_si512(p, b); }
  [[gnu::always_inline]] static V Lo(Bytes b) {
    return _mm512_unpacklo_epi8(b, _mm512_setzero_si512());
  }
  [[gnu::always_inline]] static V Hi(Bytes b) {
    return _mm512_unpackhi_epi8(b, _mm512_setzero_si512());
  }
  [[gnu::always_inline]] static Bytes Pack(V lo, V hi) { return _mm512_packus_epi16(lo.v, hi.v); }
  [[gnu::always_inline]] static V AlphaOf(V x) {
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(x.v, 0xFF), 0xFF);
  }
  [[gnu::always_inline]] static V PerPixelLo(Bytes b) {
    const __m512i twice = _mm512_unpacklo_epi32(b, b);
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(twice, 0), 0);
  }
  [[gnu::always_inline]] static V PerPixelHi(Bytes b) {
    const __m512i twice = _mm512_unpackhi_epi32(b, b);
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(twice, 0), 0);
  }
  // Whether the sixteen pixels' alpha bytes are all 0 or all 255 (a pixel of alpha 255 is at
  // least 0xFF000000).
  [[gnu::always_inline]] static AlphaRun RunOf(Bytes s) {
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    if (!_mm512_test_epi32_mask(s, alpha)) return AlphaRun::kClear;
    if (_mm512_cmpge_epu32_mask(s, alpha) == 0xFFFF) return AlphaRun::kSolid;
    return AlphaRun::kMixed;
  }
  // d - 1 in each colour byte above the same byte of f, d elsewhere; the alpha bytes of d.
  [[gnu::always_inline]] static Bytes DecrementAbove(Bytes d, Bytes f) {
    const __mmask64 above = _mm512_cmpgt_epu8_mask(d, f) & 0x7777777777777777ull;
    return _mm512_mask_sub_epi8(d, above, d, _mm512_set1_epi8(1));
  }
  // The map entries of the pixels' blue bytes, 0 where an entry is 1 or less.
  [[gnu::always_inline]] static Bytes GatherRuleWeights(const uint8_t* rule, const int32_t* map) {
    const __m512i index = _mm512_and_si512(Load(rule), _mm512_set1_epi32(0xFF));
    const __m512i w = _mm512_i32gather_epi32(index, map, 4);
    return _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(w, _mm512_set1_epi32(1)), w);
  }
  [[gnu::always_inline]] static Bytes KeepAlpha(Bytes out, Bytes d) {
    return _mm512_mask_blend_epi8(0x8888888888888888ull, out, d);
  }
  // d + ((f - d) x w x a >> 16) per lane, with w, a <= 256, in 32-bit integers.
  [[gnu::always_inline]] static V BlendWide(V d, V f, V w, V a) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i diff = _mm512_sub_epi16(f.v, d.v);
    auto half = [](__m512i x, __m512i y, __m512i z, __m512i base) {
      const __m512i product = _mm512_mullo_epi32(_mm512_mullo_epi32(x, y), z);
      return _mm512_add_epi32(_mm512_srai_epi32(product, 16), base);
    };
    const __m512i lo = half(_mm512_srai_epi32(_mm512_unpacklo_epi16(diff, diff), 16),
                            _mm512_unpacklo_epi16(w.v, zero), _mm512_unpacklo_epi16(a.v, zero),
                            _mm512_unpacklo_epi16(d.v, zero));
    const __m512i hi = half(_mm512_srai_epi32(_mm512_unpackhi_epi16(diff, diff), 16),
                            _mm512_unpackhi_epi16(w.v, zero), _mm512_unpackhi_epi16(a.v, zero),
                            _mm512_unpackhi_epi16(d.v, zero));
    return _mm512_packs_epi32(lo, hi);
  }
};

}  // namespace
}  // namespace corvane::layer::blend
