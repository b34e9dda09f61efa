// Every blend mode in every form for Sse2. This file is compiled with the instruction set's own
// flags (see CMakeLists.txt) and is only called after the processor was found to have it.
#include "layer/blend_isa_sets.h"

#if CORVANE_BLEND_X86
#include "layer/blend_forms.h"
#include "layer/blend_lanes_sse2.h"

namespace corvane::layer {

const KernelSet& Sse2Kernels() {
  static const KernelSet set = blend::MakeKernelSet<blend::Sse2>();
  return set;
}

void Sse2Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  blend::Quotients<blend::Sse2>(a, b, q, n);
}

}  // namespace corvane::layer
#endif
