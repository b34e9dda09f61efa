// F(s, d) of the dearer blend modes as tables of 65536 bytes, one per mode, entry s x 256 + d.
// A vector kernel may read F from its mode's table (a gather, or one read per channel) instead of
// computing it: the dividing modes and soft light cost more in arithmetic than in reads. The
// tables are filled from the same per-channel functions the reference kernels use
// (blend_modes.h), so they are exact by construction.
#pragma once
#include <cstdint>

#include "layer/blend_kernels.h"

namespace corvane::layer {

// The modes that have a table (bit = mode number): colour burn, soft light, vivid light.
// An instruction set reads the tables of the modes where that was measured to pay (its lane
// type's kTableModes, a subset of these); today only SSE2 does (see docs/compositing.md).
constexpr uint32_t kModesWithTables = 1u << 12 | 1u << 15 | 1u << 16;

// 32-bit reads of the last entry (gathers) stay inside a table: a few spare bytes after it.
constexpr int32_t kModeTableBytes = 65536 + 64;

// The tables, by mode number; only those of kModesWithTables are filled. Kernels read the array
// directly, as they do the soft-light weights.
extern uint8_t g_mode_tables[kBlendModeCount][kModeTableBytes];

// Fills the tables of kModesWithTables; thread-safe, done once. A vector kernel set builds them
// before it hands out its kernels.
void BuildModeTables();

}  // namespace corvane::layer
