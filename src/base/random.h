// The one MT19937 generator of the process, seeded at start-up with the system time in ms.
#pragma once
#include <cstdint>
#include <random>

namespace corvane {

std::mt19937& ProcessRandom();
void SeedProcessRandom(uint32_t seed);

}  // namespace corvane
