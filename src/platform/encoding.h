// Conversion between game texts (code page 932 byte strings) and UTF-8, used only at the edges:
// window titles, dialogs, the clipboard, file names on disk, JSON output, assembler sources.
#pragma once
#include <string>
#include <string_view>

namespace corvane::platform {

// Both return false (and leave out with what was converted up to the fault) when the input holds
// a byte sequence that has no counterpart in the other encoding.
bool Cp932ToUtf8(std::string_view cp932, std::string* out);
bool Utf8ToCp932(std::string_view utf8, std::string* out);

// Lossy forms for display: unconvertible bytes become "?".
std::string Cp932ToUtf8Lossy(std::string_view cp932);
std::string Utf8ToCp932Lossy(std::string_view utf8);

}  // namespace corvane::platform
