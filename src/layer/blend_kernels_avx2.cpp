// Every blend mode in every form for Avx2. This file is compiled with the instruction set's own
// flags (see CMakeLists.txt) and is only called after the processor was found to have it.
#include "layer/blend_isa_sets.h"

#if CORVANE_BLEND_X86
#include "layer/blend_forms.h"
#include "layer/blend_lanes_avx2.h"

namespace corvane::layer {

const KernelSet& Avx2Kernels() {
  static const KernelSet set = [] {
    BuildSoftLightWeights();
    blend::BuildSoftLightPairs();
    return blend::MakeKernelSet<blend::Avx2>();
  }();
  return set;
}

void Avx2Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  blend::Quotients<blend::Avx2>(a, b, q, n);
}

}  // namespace corvane::layer
#endif
