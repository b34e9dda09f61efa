// Every blend mode in every form for Avx512. This file is compiled with the instruction set's own
// flags (see CMakeLists.txt) and is only called after the processor was found to have it.
// GCC 12's optimiser reports the deliberately undefined vectors inside its own AVX-512 intrinsics
// (`_mm512_undefined_epi32`) as maybe uninitialized once they are inlined into these kernels; the
// warning points into the compiler's header, never at this code.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "layer/blend_isa_sets.h"

#if CORVANE_BLEND_X86
#include "layer/blend_forms.h"
#include "layer/blend_lanes_avx512.h"

namespace corvane::layer {

const KernelSet& Avx512Kernels() {
  static const KernelSet set = blend::MakeKernelSet<blend::Avx512>();
  return set;
}

void Avx512Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  blend::Quotients<blend::Avx512>(a, b, q, n);
}

}  // namespace corvane::layer
#endif
