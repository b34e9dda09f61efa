// Small text operations on game file names (code page 932 byte strings). Every one walks the
// name with the double-byte rule, so a trail byte that equals "\", "/" or a letter is never
// changed or compared as one.
#pragma once
#include <string>
#include <string_view>

namespace corvane::resource {

// ASCII letters "A".."Z" become lower case.
std::string LowerAsciiName(std::string_view name);
// Every single-byte from becomes to.
std::string ReplaceSingleByte(std::string_view name, char from, char to);
// Equal when the names differ only in ASCII letter case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace corvane::resource
