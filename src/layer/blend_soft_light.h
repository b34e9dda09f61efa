// Soft light is the one blend mode with a square root in it, so its values come from a
// 256 x 256 table (entry s x 256 + d) built from the formula once.
#pragma once
#include <cstdint>

namespace corvane::layer {

// F(s, d) of soft light, straight from the formula (with doubles and truncation).
uint8_t SoftLightFormula(int s, int d);

// The table, built on first use (thread-safe); 4 spare bytes follow the 65536 entries so that
// 32-bit gathers may read past the last one.
const uint8_t* SoftLightTable();

}  // namespace corvane::layer
