// The cover scan's block loop over a lane type L (L::SolidBlock, L::FullWeightBlock for 16
// pixels), instantiated once per instruction set. Internal linkage on purpose: each instruction
// set's translation unit is compiled with its own flags and must get its own copy.
#pragma once
#include <algorithm>
#include <cstdint>

#include "layer/cover_scan_blocks.h"

namespace corvane::layer {
namespace {

// Bits [lo, hi) of a block's mask (0 <= lo < hi <= 16).
inline uint16_t BlockBits(int32_t lo, int32_t hi) {
  return static_cast<uint16_t>(((1u << hi) - 1u) & ~((1u << lo) - 1u));
}

// Which of the n pixels at p have alpha 255, bit 0 for the first.
inline uint16_t PlainSolidPixels(const uint8_t* p, int32_t n) {
  unsigned mask = 0;
  for (int32_t i = 0; i < n; ++i) mask |= unsigned{p[4 * i + 3] == 255} << i;
  return static_cast<uint16_t>(mask);
}

// Which of the n rule pixels at p weigh 256 in the map (their colour becomes the source's).
inline uint16_t PlainFullWeightPixels(const uint8_t* rule, const int32_t* map, int32_t n) {
  unsigned mask = 0;
  for (int32_t i = 0; i < n; ++i) mask |= unsigned{map[rule[4 * i]] >= 256} << i;
  return static_cast<uint16_t>(mask);
}

template <class L>
void ScanBlocks(const BlockScan& s) {
  auto prefetch = [](uintptr_t at, bool two) {
    __builtin_prefetch(reinterpret_cast<const void*>(at), 0, 3);
    if (two) __builtin_prefetch(reinterpret_cast<const void*>(at + 63), 0, 3);
  };
  auto pixels = [](uintptr_t row0, int32_t column) {
    return reinterpret_cast<const uint8_t*>(row0 + 4 * static_cast<uintptr_t>(column));
  };
  // A block of 16 pixels spans two cache lines unless its pixels start on a line.
  const bool two_lines = (s.src0 & 63) != 0, rule_two_lines = (s.rule0 & 63) != 0;
  for (size_t word = s.lo_block / 64; word * 64 < s.hi_block; ++word) {
    for (uint64_t bits = s.visible[word]; bits; bits &= bits - 1) {
      const size_t b = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      const int32_t base = (static_cast<int32_t>(b) + s.first_block) << kCoverBlockShift;
      if (s.ahead) {
        prefetch(s.src0 + 4 * static_cast<uintptr_t>(base) + s.src_ahead, two_lines);
        if (s.has_rule) {
          prefetch(s.rule0 + 4 * static_cast<uintptr_t>(base) + s.rule_ahead, rule_two_lines);
        }
      }
      if (!s.scan) continue;
      const int32_t lo = std::max(s.x, base), hi = std::min(s.end_x, base + kCoverBlockPixels);
      const bool full = hi - lo == kCoverBlockPixels;
      uint16_t covered;
      if (s.cover == OpCover::kSolidColour) {
        covered = full ? L::SolidBlock(pixels(s.src0, lo))
                       : static_cast<uint16_t>(PlainSolidPixels(pixels(s.src0, lo), hi - lo)
                                               << (lo - base));
      } else if (s.cover == OpCover::kWhole) {
        covered = BlockBits(lo - base, hi - base);
        s.whole[b] |= covered;
      } else {
        covered =
            full ? L::FullWeightBlock(pixels(s.rule0, lo), s.map)
                 : static_cast<uint16_t>(PlainFullWeightPixels(pixels(s.rule0, lo), s.map, hi - lo)
                                         << (lo - base));
      }
      s.colour[b] |= covered;
    }
  }
}

template <class L>
CoverLanes MakeCoverLanes() {
  return {&ScanBlocks<L>, &L::SolidBlock, &L::FullWeightBlock};
}

}  // namespace
}  // namespace corvane::layer
