// The kernel sets of each instruction set, for the dispatcher and the tests. The vector sets
// exist only on x86-64 builds.
#pragma once
#include "layer/blend_kernels.h"

#if defined(__x86_64__)
#define CORVANE_BLEND_X86 1
#else
#define CORVANE_BLEND_X86 0
#endif

namespace corvane::layer {

const KernelSet& ReferenceKernels();
#if CORVANE_BLEND_X86
const KernelSet& Sse2Kernels();
const KernelSet& Avx2Kernels();
const KernelSet& Avx512Kernels();
#endif

}  // namespace corvane::layer
