// Picks the kernel set for the processor the program runs on, once, and builds rule weight maps.
#include <initializer_list>
#include <string>

#include "layer/blend_isa_sets.h"
#include "platform/system.h"
#include "runtime/engine_settings.h"

namespace corvane::layer {
namespace {

bool Supported(BlendIsa isa) {
#if CORVANE_BLEND_X86
  switch (isa) {
    case BlendIsa::kReference:
    case BlendIsa::kSse2:
      return true;  // part of every x86-64 processor
    case BlendIsa::kAvx2:
      return __builtin_cpu_supports("avx2");
    case BlendIsa::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  return isa == BlendIsa::kReference;
#endif
}

// The widest set allowed by CORVANE_BLEND_ISA ("reference", "sse2", "avx2", "avx512"; unset or
// unknown: no limit), so that the narrower kernels can be measured and checked on a processor
// that has wider ones.
BlendIsa WidestAllowed() {
  const std::string name = platform::EnvironmentValue("CORVANE_BLEND_ISA");
  for (BlendIsa isa : {BlendIsa::kReference, BlendIsa::kSse2, BlendIsa::kAvx2}) {
    if (name == BlendIsaName(isa)) return isa;
  }
  return BlendIsa::kAvx512;
}

// The engine settings may forbid vector routines for pixel work, or the SSE2 kernels (and the
// wider ones built on the same permission); the plain kernels are then used.
BlendIsa Best() {
  const runtime::EngineSettings& settings = runtime::Settings();
  if (!settings.simd_allowed || !settings.sse2_allowed) return BlendIsa::kReference;
  const BlendIsa widest = WidestAllowed();
  for (BlendIsa isa : {BlendIsa::kAvx512, BlendIsa::kAvx2, BlendIsa::kSse2}) {
    if (isa <= widest && Supported(isa)) return isa;
  }
  return BlendIsa::kReference;
}

}  // namespace

const char* BlendIsaName(BlendIsa isa) {
  switch (isa) {
    case BlendIsa::kReference:
      return "reference";
    case BlendIsa::kSse2:
      return "sse2";
    case BlendIsa::kAvx2:
      return "avx2";
    case BlendIsa::kAvx512:
      return "avx512";
  }
  return "?";
}

const KernelSet* KernelsFor(BlendIsa isa) {
  if (!Supported(isa)) return nullptr;
  switch (isa) {
    case BlendIsa::kReference:
      return &ReferenceKernels();
#if CORVANE_BLEND_X86
    case BlendIsa::kSse2:
      return &Sse2Kernels();
    case BlendIsa::kAvx2:
      return &Avx2Kernels();
    case BlendIsa::kAvx512:
      return &Avx512Kernels();
#else
    default:
      break;
#endif
  }
  return nullptr;
}

void QuotientsFor(BlendIsa isa, const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  switch (isa) {
    case BlendIsa::kReference:
      ReferenceQuotients(a, b, q, n);
      return;
#if CORVANE_BLEND_X86
    case BlendIsa::kSse2:
      Sse2Quotients(a, b, q, n);
      return;
    case BlendIsa::kAvx2:
      Avx2Quotients(a, b, q, n);
      return;
    case BlendIsa::kAvx512:
      Avx512Quotients(a, b, q, n);
      return;
#else
    default:
      return;
#endif
  }
}

BlendIsa ActiveBlendIsa() {
  static const BlendIsa isa = Best();
  return isa;
}

const KernelSet& ActiveKernels() {
  static const KernelSet* set = KernelsFor(ActiveBlendIsa());
  return *set;
}

RowKernel SelectKernel(const KernelSet& set, BlendForm form, int mode, int32_t opacity) {
  const int full = opacity == 256 ? 1 : 0;
  switch (form) {
    case BlendForm::kOpaque:
      return set.opaque[2 * mode + full];
    case BlendForm::kAlpha:
      return set.alpha[2 * mode + full];
    case BlendForm::kRule:
      return set.rule[2 * mode + full];
    case BlendForm::kRuleAlpha:
      // One entry per mode: the opacity is already in the rule weights.
      return set.rule_alpha[mode];
  }
  return nullptr;
}

void BuildRuleWeightMap(int32_t progress, int32_t sharpness, int32_t opacity, int32_t map[256]) {
  const int32_t p = progress, v = sharpness;
  for (int32_t i = 0; i < 256; ++i) {
    int32_t weight;
    if (v == 256) {
      weight = i >= 256 - p ? 256 : 0;
    } else {
      const int32_t e = p * (v >> 1) + p + ((i * v) >> 1) - 128 * v;
      weight = e < 256 ? e + 1 : 256;
    }
    map[i] = (opacity * weight) >> 8;
  }
}

}  // namespace corvane::layer
