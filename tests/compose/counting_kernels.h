// Kernels that count the pixels each source buffer is drawn with, then draw as the engine's do:
// what a composition reads of each layer.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "layer/blend_kernels.h"
#include "layer/layer.h"

namespace corvane::layer::testing {

struct DrawCount {
  static inline std::vector<std::pair<const Layer*, int64_t>> counts;

  static void Record(const uint8_t* src, int32_t pixels) {
    for (auto& [layer, count] : counts) {
      const uint8_t* begin = layer->basePixels.data();
      if (src >= begin && src < begin + layer->basePixels.size_bytes()) count += pixels;
    }
  }
  static int64_t Of(const Layer* layer) {
    for (const auto& [l, count] : counts) {
      if (l == layer) return count;
    }
    return -1;
  }
};

inline RowKernel EngineKernel(int table, size_t index) {
  const KernelSet& k = ActiveKernels();
  switch (table) {
    case 0:
      return k.opaque[index];
    case 1:
      return k.alpha[index];
    case 2:
      return k.rule[index];
    default:
      return k.rule_alpha[index];
  }
}

template <int kTable, size_t kIndex>
void CountedKernel(uint8_t* dst, const uint8_t* src, const uint8_t* rule, const BlendParams& p,
                   int32_t pixels) {
  DrawCount::Record(src, pixels);
  EngineKernel(kTable, kIndex)(dst, src, rule, p, pixels);
}

template <int kTable, size_t... I>
void FillCounted(RowKernel* table, std::index_sequence<I...>) {
  ((table[I] = &CountedKernel<kTable, I>), ...);
}

inline KernelSet CountingKernels() {
  KernelSet k{};
  FillCounted<0>(k.opaque, std::make_index_sequence<2 * kBlendModeCount>{});
  FillCounted<1>(k.alpha, std::make_index_sequence<2 * kBlendModeCount>{});
  FillCounted<2>(k.rule, std::make_index_sequence<2 * kBlendModeCount>{});
  FillCounted<3>(k.rule_alpha, std::make_index_sequence<kBlendModeCount>{});
  return k;
}

}  // namespace corvane::layer::testing
