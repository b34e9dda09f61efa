// The bilinear scaler's inner loops for AVX2 (see scaler_rows.h). This file is compiled with the
// instruction set's own flags and only called after the processor was found to have it.
//
// Both mix as (256a + (b - a) x f) >> 8, which is the same number as (a x (256 - f) + b x f) >> 8
// and never leaves 0..65280, so one 16-bit multiplication per lane does it.
#include "present/scaler_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace corvane::present {
namespace {

__m256i Mix(__m256i a, __m256i b, __m256i f) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f)), 8);
}

// Output columns x .. x + 3 as 16-bit channels: lane 0 holds columns x and x + 1, lane 1 the
// other two, as their fractions lie in memory.
__m256i FourColumns(const uint8_t* in, const Tap* columns, const uint16_t* fractions, int32_t x) {
  // Each load holds a column's first neighbour and the pixel after it: [a b].
  auto pair = [&](int32_t column) {
    return _mm_loadl_epi64(
        reinterpret_cast<const __m128i*>(in + 4 * static_cast<size_t>(columns[column].first)));
  };
  const __m128i low = _mm_unpacklo_epi64(pair(x), pair(x + 1));       // a0 b0 a1 b1
  const __m128i high = _mm_unpacklo_epi64(pair(x + 2), pair(x + 3));  // a2 b2 a3 b3
  // a0 a1 b0 b1 | a2 a3 b2 b3
  const __m256i both =
      _mm256_shuffle_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), 0xD8);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i f =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fractions + 4 * static_cast<size_t>(x)));
  return Mix(_mm256_unpacklo_epi8(both, zero), _mm256_unpackhi_epi8(both, zero), f);
}

}  // namespace

int32_t MixColumnsAvx2(const uint8_t* in, const Tap* columns, const uint16_t* fractions,
                       int32_t width, uint8_t* out) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    // Packing works within each lane: columns 0 1 4 5 | 2 3 6 7, put in order by 64-bit parts.
    const __m256i packed = _mm256_packus_epi16(FourColumns(in, columns, fractions, x),
                                               FourColumns(in, columns, fractions, x + 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * static_cast<size_t>(x)),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return x;
}

size_t MixRowsAvx2(const uint8_t* top, const uint8_t* bottom, int f, uint8_t* out, size_t bytes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(f));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
    const __m256i lo = Mix(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero), weight);
    const __m256i hi = Mix(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero), weight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

}  // namespace corvane::present
#endif
