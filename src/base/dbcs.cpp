/*
 * Searches code page 932 text for a single-byte character, stepping by CharLengthAt so that a
 * trail byte equal to c is never matched.
 */
#include "base/dbcs.h"

namespace corvane {

size_t FindSingleByte(std::string_view text, char c, size_t pos) {
  while (pos < text.size()) {
    size_t len = CharLengthAt(text, pos);
    if (len == 1 && text[pos] == c) return pos;
    pos += len;
  }
  return std::string_view::npos;
}

// Walks forwards from the start and keeps the last match, so character boundaries are found the
// same way as in FindSingleByte.
size_t FindLastSingleByte(std::string_view text, char c) {
  size_t found = std::string_view::npos;
  for (size_t pos = 0; pos < text.size(); pos += CharLengthAt(text, pos)) {
    if (CharLengthAt(text, pos) == 1 && text[pos] == c) found = pos;
  }
  return found;
}

}  // namespace corvane
