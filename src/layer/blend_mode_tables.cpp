#include "layer/blend_mode_tables.h"

#include <cstddef>
#include <utility>

#include "layer/blend_modes.h"
#include "layer/blend_soft_light.h"

namespace corvane::layer {

alignas(64) uint8_t g_mode_tables[std::popcount(kModesWithTables)][kModeTableBytes] = {};

namespace {

// Every pair through the mode's own function on plain integers, as the reference kernels do.
template <size_t I>
void FillTable() {
  if constexpr ((kModesWithTables >> I & 1u) != 0) {
    uint8_t* table = g_mode_tables[ModeTableSlot(I)];
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) {
        table[s * 256 + d] = static_cast<uint8_t>(blend::Mode<I>::F(s, d));
      }
    }
  }
}

template <size_t... I>
void FillTables(std::index_sequence<I...>) {
  (FillTable<I>(), ...);
}

}  // namespace

void BuildModeTables() {
  static const bool built = [] {
    BuildSoftLightWeights();  // soft light's function reads its weights
    FillTables(std::make_index_sequence<kBlendModeCount>{});
    return true;
  }();
  (void)built;
}

}  // namespace corvane::layer
