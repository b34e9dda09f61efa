// F(s, d) of the dearer blend modes as tables of 65536 bytes, one per mode, entry s x 256 + d.
// A vector kernel may read F from its mode's table instead of computing it where that is cheaper:
// on SSE2, for the modes whose arithmetic (a division, or soft light's cases) costs more than a
// read per channel (see docs/compositing.md). The tables are filled from the same per-channel
// functions the reference kernels use (blend_modes.h), so they are exact by construction.
#pragma once
#include <bit>
#include <cstdint>

#include "layer/blend_kernels.h"

namespace corvane::layer {

// The modes that have a table (bit = mode number): colour burn, soft light, vivid light.
// An instruction set reads the tables of the modes where that was measured to pay (its lane
// type's kTableModes, a subset of these); today only SSE2 does (see docs/compositing.md).
constexpr uint32_t kModesWithTables = 1u << 12 | 1u << 15 | 1u << 16;

// Reads of more than one byte at the last entry (the SSE2 lanes read two) stay inside a table:
// spare bytes after it, as many as keep every table 64-byte aligned.
constexpr int32_t kModeTableBytes = 65536 + 64;

// The tables, in the order of the modes' numbers, only for the modes of kModesWithTables.
// Kernels read the array directly, as they do the soft-light weights.
extern uint8_t g_mode_tables[std::popcount(kModesWithTables)][kModeTableBytes];

// The table of a mode of kModesWithTables.
constexpr int ModeTableSlot(int mode) {
  return std::popcount(kModesWithTables & ((1u << mode) - 1u));
}
inline const uint8_t* ModeTable(int mode) {
  return g_mode_tables[ModeTableSlot(mode)];
}

// Fills the tables of kModesWithTables; thread-safe, done once. A kernel set that reads them
// builds them before it hands out its kernels.
void BuildModeTables();

}  // namespace corvane::layer
