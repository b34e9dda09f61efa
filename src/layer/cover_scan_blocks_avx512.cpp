// The cover scan's lanes for AVX-512 (F and BW): a block of 16 pixels is one register. Compiled
// with the instruction set's own flags (see CMakeLists.txt) and only called after the processor
// was found to have it.
#if defined(__x86_64__)
#include <immintrin.h>

#include "layer/cover_scan_blocks.h"
#include "layer/cover_scan_loop.h"

namespace corvane::layer {
namespace {

struct Avx512Lanes {
  // A pixel of alpha 255 is at least 0xFF000000.
  static uint16_t SolidBlock(const uint8_t* p) {
    return _mm512_cmpge_epu32_mask(_mm512_loadu_si512(p),
                                   _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
  }
  static uint16_t FullWeightBlock(const uint8_t* rule, const int32_t* map) {
    const __m512i index = _mm512_and_si512(_mm512_loadu_si512(rule), _mm512_set1_epi32(0xFF));
    return _mm512_cmpgt_epi32_mask(_mm512_i32gather_epi32(index, map, 4), _mm512_set1_epi32(255));
  }
};

}  // namespace

const CoverLanes& Avx512CoverLanes() {
  static const CoverLanes lanes = MakeCoverLanes<Avx512Lanes>();
  return lanes;
}

}  // namespace corvane::layer
#endif
