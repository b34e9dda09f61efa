// The cover scan's lanes without vector instructions and with SSE2 (every x86-64 processor), and
// the choice among the sets.
#include "layer/cover_scan_blocks.h"

#include "layer/cover_scan_loop.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace corvane::layer {
namespace {

struct PlainLanes {
  static uint16_t SolidBlock(const uint8_t* p) { return PlainSolidPixels(p, kCoverBlockPixels); }
  static uint16_t FullWeightBlock(const uint8_t* rule, const int32_t* map) {
    return PlainFullWeightPixels(rule, map, kCoverBlockPixels);
  }
};

#if defined(__x86_64__)
struct Sse2Lanes {
  // A pixel of alpha 255 is all ones once its colour bytes are set.
  static uint16_t SolidBlock(const uint8_t* p) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i all = _mm_set1_epi32(-1);
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i solid = _mm_cmpeq_epi32(_mm_or_si128(v, colour), all);
      mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(solid))) << (4 * k);
    }
    return static_cast<uint16_t>(mask);
  }
  // SSE2 has no gather.
  static uint16_t FullWeightBlock(const uint8_t* rule, const int32_t* map) {
    return PlainFullWeightPixels(rule, map, kCoverBlockPixels);
  }
};
#endif

}  // namespace

const CoverLanes& PlainCoverLanes() {
  static const CoverLanes lanes = MakeCoverLanes<PlainLanes>();
  return lanes;
}

#if defined(__x86_64__)
const CoverLanes& Sse2CoverLanes() {
  static const CoverLanes lanes = MakeCoverLanes<Sse2Lanes>();
  return lanes;
}
#endif

const CoverLanes* CoverLanesFor(BlendIsa isa) {
  if (!KernelsFor(isa)) return nullptr;
  switch (isa) {
    case BlendIsa::kReference:
      return &PlainCoverLanes();
#if defined(__x86_64__)
    case BlendIsa::kSse2:
      return &Sse2CoverLanes();
    case BlendIsa::kAvx2:
      return &Avx2CoverLanes();
    case BlendIsa::kAvx512:
      return &Avx512CoverLanes();
#else
    default:
      break;
#endif
  }
  return nullptr;
}

}  // namespace corvane::layer
