// The reference kernels: each form written pixel by pixel exactly as its formula reads, with
// the modes of blend_modes.h on plain integers. The vector kernels must give the same bytes;
// tests compare them over every source and destination value.
#include <cstring>
#include <utility>

#include "layer/blend_kernels.h"
#include "layer/blend_modes.h"

namespace corvane::layer {
namespace {

using blend::Mode;

// d + ((F - d) x w >> shift), with a floor shift.
inline uint8_t Weighted(int d, int f, int w, int shift) {
  return static_cast<uint8_t>(d + (((f - d) * w) >> shift));
}

template <class M, bool kFull>
void OpaqueRow(uint8_t* dst, const uint8_t* src, const uint8_t*, const BlendParams& p,
               int32_t pixels) {
  for (int32_t i = 0; i < 4 * pixels; ++i) {
    const int f = M::F(int{src[i]}, int{dst[i]});
    dst[i] = kFull ? static_cast<uint8_t>(f) : Weighted(dst[i], f, p.opacity, 8);
  }
}

template <class M, bool kFull>
void AlphaRow(uint8_t* dst, const uint8_t* src, const uint8_t*, const BlendParams& p,
              int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, dst += 4, src += 4) {
    const int w = kFull ? src[3] + 1 : (p.opacity * (src[3] + 1)) >> 8;
    for (int c = 0; c < 3; ++c) dst[c] = Weighted(dst[c], M::F(int{src[c]}, int{dst[c]}), w, 8);
  }
}

template <class M>
void RuleRow(uint8_t* dst, const uint8_t* src, const uint8_t* rule, const BlendParams& p,
             int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, dst += 4, src += 4, rule += 4) {
    const int w = p.map[rule[0]];
    if (w <= 1) continue;
    for (int c = 0; c < 3; ++c) dst[c] = Weighted(dst[c], M::F(int{src[c]}, int{dst[c]}), w, 8);
  }
}

template <class M>
void RuleAlphaRow(uint8_t* dst, const uint8_t* src, const uint8_t* rule, const BlendParams& p,
                  int32_t pixels) {
  constexpr bool kNormal = std::is_same_v<M, blend::Normal>;
  for (int32_t i = 0; i < pixels; ++i, dst += 4, src += 4, rule += 4) {
    const int w = p.map[rule[0]];
    if (w <= 1) continue;
    const int weight = w * (kNormal ? src[3] : src[3] + 1);
    for (int c = 0; c < 3; ++c) {
      dst[c] = Weighted(dst[c], M::F(int{src[c]}, int{dst[c]}), weight, 16);
    }
  }
}

template <size_t... I>
KernelSet MakeReferenceSet(std::index_sequence<I...>) {
  KernelSet k{};
  ((k.opaque[2 * I] = &OpaqueRow<Mode<I>, false>, k.opaque[2 * I + 1] = &OpaqueRow<Mode<I>, true>,
    k.alpha[2 * I] = &AlphaRow<Mode<I>, false>, k.alpha[2 * I + 1] = &AlphaRow<Mode<I>, true>,
    k.rule[2 * I] = k.rule[2 * I + 1] = &RuleRow<Mode<I>>,
    k.rule_alpha[I] = &RuleAlphaRow<Mode<I>>),
   ...);
  return k;
}

}  // namespace

const KernelSet& ReferenceKernels() {
  // The kernels read the soft-light weights, so a kernel set exists only once they do.
  static const KernelSet set =
      (BuildSoftLightWeights(), MakeReferenceSet(std::make_index_sequence<kBlendModeCount>{}));
  return set;
}

void ReferenceQuotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  for (int32_t i = 0; i < n; ++i) q[i] = static_cast<uint16_t>(blend::DivMin255(a[i], b[i]));
}

}  // namespace corvane::layer
