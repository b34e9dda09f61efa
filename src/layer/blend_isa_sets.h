// The kernel sets of each instruction set, for the dispatcher and the tests. The vector sets
// exist only on x86-64 builds.
#pragma once
#include <cstdint>

#include "layer/blend_kernels.h"

#if defined(__x86_64__)
#define CORVANE_BLEND_X86 1
#else
#define CORVANE_BLEND_X86 0
#endif

namespace corvane::layer {

const KernelSet& ReferenceKernels();
void ReferenceQuotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n);
#if CORVANE_BLEND_X86
const KernelSet& Sse2Kernels();
const KernelSet& Avx2Kernels();
const KernelSet& Avx512Kernels();
void Sse2Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n);
void Avx2Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n);
void Avx512Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n);
#endif

// q[i] = min(255, a[i] / b[i]) through an instruction set's lanes, for 1 <= b[i] <= 512 and n a
// multiple of 32: the division the dividing modes share, for tests over its whole range. Only
// for a set that KernelsFor() offers.
void QuotientsFor(BlendIsa isa, const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n);

}  // namespace corvane::layer
