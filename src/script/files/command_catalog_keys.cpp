// The named-key table: named key k (the input system variables 147 + k, 281 + k and 415 + k)
// addresses key-table index NamedKeyTableCatalog()[k].
//
// Named keys run in the order of the input sampler: 0 is "any watched key", 1..6 the mouse
// entries (left, right, middle, wheel up, wheel down, mouse moved), then the 117 watched
// keyboard keys in their watch-list order. The remaining named keys point at key-table index 3,
// which no input ever updates, so they read as a key that was never pressed.
#include "script/files/command_catalog.h"

namespace corvane::script {
namespace {

constexpr uint8_t kNeverSampledIndex = 3;

struct KeyRange {
  uint8_t first, last;
};

// Key-table indexes in named-key order: the pseudo keys, then the watched virtual-key codes.
constexpr KeyRange kNamedKeyRanges[] = {
    {0, 0},   {1, 2},   {4, 7},    {8, 9},     {13, 13},   {16, 19},   {27, 27},   {32, 40},
    {44, 57}, {65, 90}, {96, 135}, {144, 145}, {160, 165}, {186, 192}, {219, 222}, {226, 226},
};

}  // namespace

const std::array<uint8_t, 256>& NamedKeyTableCatalog() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t;
    t.fill(kNeverSampledIndex);
    std::size_t k = 0;
    for (const KeyRange& range : kNamedKeyRanges) {
      for (int index = range.first; index <= range.last; ++index) {
        t[k++] = static_cast<uint8_t>(index);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace corvane::script
