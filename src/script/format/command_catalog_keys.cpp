// The named-key table: named key k (the input system variables 147 + k, 281 + k and 415 + k)
// addresses key-table index NamedKeyTableCatalog()[k].
//
// Named keys run in the order of the input sampler: 0 is "any watched key", 1..6 the mouse
// entries (left, right, middle, wheel up, wheel down, mouse moved), then the 117 watched
// keyboard keys in their watch-list order. The remaining named keys point at key-table index 3,
// which no input ever updates, so they read as a key that was never pressed.
#include <string>

#include "script/format/command_catalog.h"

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

// Names of the key-table indexes named keys use: the pseudo keys 0..7 and the Windows
// virtual-key codes of the watched keys.
std::string KeyIndexName(int index) {
  struct Fixed {
    int index;
    const char* name;
  };
  static const Fixed kFixed[] = {
      {0, "ANY"},        {1, "LBUTTON"},    {2, "RBUTTON"},     {4, "MBUTTON"},
      {5, "WHEELUP"},    {6, "WHEELDOWN"},  {7, "MOUSEMOVE"},   {8, "BACK"},
      {9, "TAB"},        {13, "RETURN"},    {16, "SHIFT"},      {17, "CONTROL"},
      {18, "ALT"},       {19, "PAUSE"},     {27, "ESCAPE"},     {32, "SPACE"},
      {33, "PAGEUP"},    {34, "PAGEDOWN"},  {35, "END"},        {36, "HOME"},
      {37, "LEFT"},      {38, "UP"},        {39, "RIGHT"},      {40, "DOWN"},
      {44, "SNAPSHOT"},  {45, "INSERT"},    {46, "DELETE"},     {47, "HELP"},
      {106, "MULTIPLY"}, {107, "ADD"},      {108, "SEPARATOR"}, {109, "SUBTRACT"},
      {110, "DECIMAL"},  {111, "DIVIDE"},   {144, "NUMLOCK"},   {145, "SCROLLLOCK"},
      {160, "LSHIFT"},   {161, "RSHIFT"},   {162, "LCONTROL"},  {163, "RCONTROL"},
      {164, "LALT"},     {165, "RALT"},     {186, "OEM1"},      {187, "OEMPLUS"},
      {188, "OEMCOMMA"}, {189, "OEMMINUS"}, {190, "OEMPERIOD"}, {191, "OEM2"},
      {192, "OEM3"},     {219, "OEM4"},     {220, "OEM5"},      {221, "OEM6"},
      {222, "OEM7"},     {226, "OEM102"},
  };
  for (const Fixed& fixed : kFixed) {
    if (fixed.index == index) return fixed.name;
  }
  if (index >= '0' && index <= '9') return std::string(1, static_cast<char>(index));
  if (index >= 'A' && index <= 'Z') return std::string(1, static_cast<char>(index));
  if (index >= 96 && index <= 105) return "NUMPAD" + std::to_string(index - 96);
  if (index >= 112 && index <= 135) return "F" + std::to_string(index - 111);
  return "";
}

}  // namespace

const std::array<const char*, 256>& NamedKeyNames() {
  static const std::array<const char*, 256> names = [] {
    static std::array<std::string, 256> storage;
    std::array<const char*, 256> n;
    const auto& table = NamedKeyTableCatalog();
    for (size_t k = 0; k < n.size(); ++k) {
      if (table[k] != kNeverSampledIndex) storage[k] = KeyIndexName(table[k]);
      n[k] = storage[k].c_str();
    }
    return n;
  }();
  return names;
}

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
