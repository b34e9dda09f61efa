// The blend lane type for SSE2: a register of eight 16-bit lanes, two pixels of four channels.
// Internal linkage throughout (see blend_modes.h).
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "layer/blend_alpha_run.h"
#include "layer/blend_mode_tables.h"
#include "layer/blend_soft_light.h"

namespace corvane::layer::blend {
namespace {

struct Sse2 {
  static constexpr int kPixels = 4;  // pixels per load
  using Bytes = __m128i;
  // The modes whose F is read from their tables (blend_mode_tables.h).
  static constexpr uint32_t kTableModes = kModesWithTables;

  struct V {
    __m128i v;
    V() = default;
    V(__m128i x) : v(x) {}
    V(int c) : v(_mm_set1_epi16(static_cast<int16_t>(c))) {}
    [[gnu::always_inline]] friend V operator+(V a, V b) { return _mm_add_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator-(V a, V b) { return _mm_sub_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator*(V a, V b) { return _mm_mullo_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator>>(V a, int n) { return _mm_srli_epi16(a.v, n); }
    [[gnu::always_inline]] friend V operator<<(V a, int n) { return _mm_slli_epi16(a.v, n); }
    [[gnu::always_inline]] friend V operator<(V a, V b) { return _mm_cmplt_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V operator==(V a, V b) { return _mm_cmpeq_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V Min(V a, V b) { return _mm_min_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V Max(V a, V b) { return _mm_max_epi16(a.v, b.v); }
    [[gnu::always_inline]] friend V SubSat(V a, V b) { return _mm_subs_epu16(a.v, b.v); }
    [[gnu::always_inline]] friend V Select(V mask, V a, V b) {
      return _mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v));
    }
    [[gnu::always_inline]] friend bool Any(V mask) { return _mm_movemask_epi8(mask.v) != 0; }
    // Four lanes at a time through float division, which is exact here: numerator and
    // divisor are below 2^24, so the rounded quotient never reaches the next integer. Capped in
    // floats, so that the signed pack (SSE2 has no unsigned one from 32 bits) keeps 0..255.
    [[gnu::always_inline]] friend V DivMin255(V a, V b) {
      const __m128i zero = _mm_setzero_si128();
      auto quotient = [](__m128i x, __m128i y) {
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(x), _mm_cvtepi32_ps(y));
        return _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
      };
      const __m128i lo = quotient(_mm_unpacklo_epi16(a.v, zero), _mm_unpacklo_epi16(b.v, zero));
      const __m128i hi = quotient(_mm_unpackhi_epi16(a.v, zero), _mm_unpackhi_epi16(b.v, zero));
      return _mm_packs_epi32(lo, hi);
    }
    [[gnu::always_inline]] friend V Div255(V x) {
      return _mm_srli_epi16(_mm_mulhi_epu16(x.v, _mm_set1_epi16(-32639)), 7);
    }
    [[gnu::always_inline]] friend V MulHi(V a, V b) { return _mm_mulhi_epi16(a.v, b.v); }
    // Eight table reads; SSE2 has no gather.
    [[gnu::always_inline]] friend V DarkSoftLightWeight(V d) {
      alignas(16) uint16_t lanes[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), d.v);
      const int16_t* weights = g_soft_light_weights + 256;
      for (uint16_t& lane : lanes) lane = static_cast<uint16_t>(weights[lane]);
      return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    }
  };
  using Mask = V;

  [[gnu::always_inline]] static Bytes Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  [[gnu::always_inline]] static void Store(uint8_t* p, Bytes b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
  }
  // Pixels 0 and 1 (Lo) and 2 and 3 (Hi) as 16-bit lanes.
  [[gnu::always_inline]] static V Lo(Bytes b) { return _mm_unpacklo_epi8(b, _mm_setzero_si128()); }
  [[gnu::always_inline]] static V Hi(Bytes b) { return _mm_unpackhi_epi8(b, _mm_setzero_si128()); }
  [[gnu::always_inline]] static Bytes Pack(V lo, V hi) { return _mm_packus_epi16(lo.v, hi.v); }
  // Each pixel's alpha in all four of its lanes.
  [[gnu::always_inline]] static V AlphaOf(V x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x.v, 0xFF), 0xFF);
  }
  // From one 32-bit value per pixel (below 65536): each pixel's value in its four lanes, in the
  // order of Lo and Hi.
  [[gnu::always_inline]] static V PerPixelLo(Bytes b) {
    const __m128i twice = _mm_unpacklo_epi32(b, b);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(twice, 0), 0);
  }
  [[gnu::always_inline]] static V PerPixelHi(Bytes b) {
    const __m128i twice = _mm_unpackhi_epi32(b, b);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(twice, 0), 0);
  }
  // Whether the four pixels' alpha bytes are all 0 or all 255.
  [[gnu::always_inline]] static AlphaRun RunOf(Bytes s) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i a = _mm_and_si128(s, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) {
      return AlphaRun::kClear;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) return AlphaRun::kSolid;
    return AlphaRun::kMixed;
  }
  // d - 1 in each colour byte above the same byte of f, d elsewhere; the alpha bytes of d.
  // Adding 0xFF takes one away.
  [[gnu::always_inline]] static Bytes DecrementAbove(Bytes d, Bytes f) {
    const __m128i at_most = _mm_cmpeq_epi8(_mm_subs_epu8(d, f), _mm_setzero_si128());
    return _mm_add_epi8(d, _mm_andnot_si128(at_most, _mm_set1_epi32(0x00FFFFFF)));
  }
  // F of every channel from a mode's table, as the lanes of Lo and Hi. SSE2 has no gather: the
  // bytes of d and s interleaved are the 16-bit entry numbers s x 256 + d in the order of Lo and
  // Hi, taken four at a time into a general register, and each lane takes the 16 bits at its
  // entry (its byte and the next, which the mask then drops; the table has spare bytes after its
  // last entry). Without kAlpha the alpha lanes (every fourth) are not read and stay 0.
  template <bool kAlpha>
  [[gnu::always_inline]] static void LookUp(const uint8_t* table, Bytes s, Bytes d, V& lo, V& hi) {
    lo = TableLanes<kAlpha>(table, _mm_unpacklo_epi8(d, s));
    hi = TableLanes<kAlpha>(table, _mm_unpackhi_epi8(d, s));
  }
  // The eight lanes of one register of entry numbers.
  template <bool kAlpha>
  [[gnu::always_inline]] static __m128i TableLanes(const uint8_t* table, __m128i entries) {
    auto entry = [table](uint64_t four, int i) {
      uint16_t two;
      std::memcpy(&two, table + uint16_t(four >> (16 * i)), 2);
      return two;
    };
    const uint64_t first = uint64_t(_mm_cvtsi128_si64(entries));
    const uint64_t second = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(entries, entries)));
    __m128i v = _mm_cvtsi32_si128(entry(first, 0));
    v = _mm_insert_epi16(v, entry(first, 1), 1);
    v = _mm_insert_epi16(v, entry(first, 2), 2);
    if (kAlpha) v = _mm_insert_epi16(v, entry(first, 3), 3);
    v = _mm_insert_epi16(v, entry(second, 0), 4);
    v = _mm_insert_epi16(v, entry(second, 1), 5);
    v = _mm_insert_epi16(v, entry(second, 2), 6);
    if (kAlpha) v = _mm_insert_epi16(v, entry(second, 3), 7);
    return _mm_and_si128(v, _mm_set1_epi16(0xFF));
  }
  // The colour bytes of `out` with the alpha bytes of `d`.
  [[gnu::always_inline]] static Bytes KeepAlpha(Bytes out, Bytes d) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, d));
  }
  // d + ((f - d) x w x a >> 16) per lane, with w, a <= 256. The product stays below 2^24, so
  // float arithmetic is exact and the conversion back gives the integer product.
  [[gnu::always_inline]] static V BlendWide(V d, V f, V w, V a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i diff = _mm_sub_epi16(f.v, d.v);
    auto half = [&](__m128i x, __m128i y, __m128i z, __m128i base) {
      const __m128 product =
          _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), _mm_cvtepi32_ps(y)), _mm_cvtepi32_ps(z));
      return _mm_add_epi32(_mm_srai_epi32(_mm_cvttps_epi32(product), 16), base);
    };
    const __m128i lo =
        half(_mm_srai_epi32(_mm_unpacklo_epi16(diff, diff), 16), _mm_unpacklo_epi16(w.v, zero),
             _mm_unpacklo_epi16(a.v, zero), _mm_unpacklo_epi16(d.v, zero));
    const __m128i hi =
        half(_mm_srai_epi32(_mm_unpackhi_epi16(diff, diff), 16), _mm_unpackhi_epi16(w.v, zero),
             _mm_unpackhi_epi16(a.v, zero), _mm_unpackhi_epi16(d.v, zero));
    return _mm_packs_epi32(lo, hi);
  }
};

}  // namespace
}  // namespace corvane::layer::blend
