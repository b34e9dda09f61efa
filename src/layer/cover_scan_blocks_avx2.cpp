// The cover scan's lanes for AVX2. Compiled with the instruction set's own flags (see
// CMakeLists.txt) and only called after the processor was found to have it.
#if defined(__x86_64__)
#include <immintrin.h>

#include "layer/cover_scan_blocks.h"
#include "layer/cover_scan_loop.h"

namespace corvane::layer {
namespace {

struct Avx2Lanes {
  // A pixel of alpha 255 is all ones once its colour bytes are set.
  static uint16_t SolidBlock(const uint8_t* p) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i all = _mm256_set1_epi32(-1);
    auto eight = [&](const uint8_t* at) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i solid = _mm256_cmpeq_epi32(_mm256_or_si256(v, colour), all);
      return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(solid)));
    };
    return static_cast<uint16_t>(eight(p) | eight(p + 32) << 8);
  }
  static uint16_t FullWeightBlock(const uint8_t* rule, const int32_t* map) {
    const __m256i blue = _mm256_set1_epi32(0xFF);
    const __m256i below = _mm256_set1_epi32(255);
    auto eight = [&](const uint8_t* at) {
      const __m256i index =
          _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), blue);
      const __m256i full = _mm256_cmpgt_epi32(_mm256_i32gather_epi32(map, index, 4), below);
      return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(full)));
    };
    return static_cast<uint16_t>(eight(rule) | eight(rule + 32) << 8);
  }
};

}  // namespace

const CoverLanes& Avx2CoverLanes() {
  static const CoverLanes lanes = MakeCoverLanes<Avx2Lanes>();
  return lanes;
}

}  // namespace corvane::layer
#endif
