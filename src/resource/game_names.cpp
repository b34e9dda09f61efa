/*
 * Each helper works on a copy of the name and steps through it with CharLengthAt, so a two-byte
 * character is always handled as one unit.
 */
#include "resource/game_names.h"

#include "base/dbcs.h"

namespace corvane::resource {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string LowerAsciiName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    size_t len = CharLengthAt(out, i);
    if (len == 1) out[i] = Lower(out[i]);
    i += len;
  }
  return out;
}

std::string ReplaceSingleByte(std::string_view name, char from, char to) {
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    size_t len = CharLengthAt(out, i);
    if (len == 1 && out[i] == from) out[i] = to;
    i += len;
  }
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Names of different lengths are never equal. This also keeps every index used on b inside b,
  // because b is walked with a's character lengths.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t len = CharLengthAt(a, i);
    if (len == 2) {
      // Two-byte characters must match byte for byte; only one-byte characters are compared
      // without case.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace corvane::resource
