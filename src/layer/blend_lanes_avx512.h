// The blend lane type for AVX-512 (F and BW): a register of thirty-two 16-bit lanes, eight
// pixels; comparisons give mask registers. Unpacking and packing work within each 128-bit
// quarter, as with AVX2. Internal linkage throughout (see blend_modes.h).
#pragma once
#include <immintrin.h>

#include <cstdint>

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
    friend V operator+(V a, V b) { return _mm512_add_epi16(a.v, b.v); }
    friend V operator-(V a, V b) { return _mm512_sub_epi16(a.v, b.v); }
    friend V operator*(V a, V b) { return _mm512_mullo_epi16(a.v, b.v); }
    friend V operator>>(V a, int n) { return _mm512_srli_epi16(a.v, n); }
    friend V operator<<(V a, int n) { return _mm512_slli_epi16(a.v, n); }
    friend Mask operator<(V a, V b) { return _mm512_cmplt_epi16_mask(a.v, b.v); }
    friend Mask operator==(V a, V b) { return _mm512_cmpeq_epi16_mask(a.v, b.v); }
    friend V Min(V a, V b) { return _mm512_min_epi16(a.v, b.v); }
    friend V Max(V a, V b) { return _mm512_max_epi16(a.v, b.v); }
    friend V Select(Mask mask, V a, V b) { return _mm512_mask_blend_epi16(mask, b.v, a.v); }
    // Exact float division, as in the SSE2 lanes.
    friend V DivMin255(V a, V b) {
      const __m512i zero = _mm512_setzero_si512();
      auto quotient = [&](__m512i x, __m512i y) {
        return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(x), _mm512_cvtepi32_ps(y)));
      };
      const __m512i lo =
          quotient(_mm512_unpacklo_epi16(a.v, zero), _mm512_unpacklo_epi16(b.v, zero));
      const __m512i hi =
          quotient(_mm512_unpackhi_epi16(a.v, zero), _mm512_unpackhi_epi16(b.v, zero));
      return _mm512_min_epi16(_mm512_packs_epi32(lo, hi), _mm512_set1_epi16(255));
    }
    friend V MulHi(V a, V b) { return _mm512_mulhi_epi16(a.v, b.v); }
    // For s < 128, and for d > 32, t = 16384 - ceil(sqrt(256 - d)) = 16383 - floor(sqrt(y))
    // with y = 255 - d. With y = 16h + l, floor(sqrt(y)) is a per-h base plus one for each of up
    // to three per-h thresholds that l reaches: five 16-entry byte lookups. The 33 weights of
    // s >= 128, d <= 32 come from one register of the table and one constant.
    friend V SoftLightWeight(V index) {
      const __m512i d = _mm512_and_si512(index.v, _mm512_set1_epi16(255));
      const __m512i y = _mm512_sub_epi16(_mm512_set1_epi16(255), d);
      const __m512i h = _mm512_srli_epi16(y, 4);
      const __m512i l = _mm512_and_si512(y, _mm512_set1_epi16(15));
      auto lookup = [&](__m128i table) {
        return _mm512_and_si512(_mm512_shuffle_epi8(_mm512_broadcast_i32x4(table), h),
                                _mm512_set1_epi16(255));
      };
      const __m512i base =
          lookup(_mm_setr_epi8(0, 4, 5, 6, 8, 8, 9, 10, 11, 12, 12, 13, 13, 14, 14, 15));
      const __m512i first =
          lookup(_mm_setr_epi8(1, 9, 4, 1, 16, 1, 4, 9, 16, 16, 9, 16, 4, 16, 1, 16));
      const __m512i second =
          lookup(_mm_setr_epi8(4, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16));
      const __m512i third =
          lookup(_mm_setr_epi8(9, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16));
      const __m512i one = _mm512_set1_epi16(1);
      __m512i root = base;
      root = _mm512_mask_add_epi16(root, _mm512_cmpge_epi16_mask(l, first), root, one);
      root = _mm512_mask_add_epi16(root, _mm512_cmpge_epi16_mask(l, second), root, one);
      root = _mm512_mask_add_epi16(root, _mm512_cmpge_epi16_mask(l, third), root, one);
      const __m512i plain = _mm512_sub_epi16(_mm512_set1_epi16(16383), root);
      const int16_t* weights = g_soft_light_weights;
      const __m512i near_black = _mm512_permutexvar_epi16(d, _mm512_load_si512(weights + 256));
      const __mmask32 high = _mm512_cmpge_epi16_mask(index.v, _mm512_set1_epi16(256));
      const __mmask32 below32 = _mm512_cmplt_epi16_mask(d, _mm512_set1_epi16(32));
      const __mmask32 at32 = _mm512_cmpeq_epi16_mask(d, _mm512_set1_epi16(32));
      const __m512i out = _mm512_mask_mov_epi16(plain, high & below32, near_black);
      return _mm512_mask_mov_epi16(out, high & at32, _mm512_set1_epi16(weights[256 + 32]));
    }
  };

  static Bytes Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, Bytes b) { _mm512_storeu_si512(p, b); }
  static V Lo(Bytes b) { return _mm512_unpacklo_epi8(b, _mm512_setzero_si512()); }
  static V Hi(Bytes b) { return _mm512_unpackhi_epi8(b, _mm512_setzero_si512()); }
  static Bytes Pack(V lo, V hi) { return _mm512_packus_epi16(lo.v, hi.v); }
  static V AlphaOf(V x) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(x.v, 0xFF), 0xFF); }
  static V PerPixelLo(Bytes b) {
    const __m512i twice = _mm512_unpacklo_epi32(b, b);
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(twice, 0), 0);
  }
  static V PerPixelHi(Bytes b) {
    const __m512i twice = _mm512_unpackhi_epi32(b, b);
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(twice, 0), 0);
  }
  static Bytes KeepAlpha(Bytes out, Bytes d) {
    return _mm512_mask_blend_epi8(0x8888888888888888ull, out, d);
  }
  // d + ((f - d) x w x a >> 16) per lane, with w, a <= 256, in 32-bit integers.
  static V BlendWide(V d, V f, V w, V a) {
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
