#include "base/random.h"

namespace corvane {

std::mt19937& ProcessRandom() {
  static std::mt19937 generator;  // default seed 5489 until start-up seeds it
  return generator;
}

void SeedProcessRandom(uint32_t seed) { ProcessRandom().seed(seed); }

}  // namespace corvane
