// printf-style formatting with typed arguments. Error texts come from game files, so their format
// is outside input: a conversion never reads an argument that was not given, "%n" writes nothing,
// and a conversion whose argument has another kind prints that argument sensibly instead of
// reinterpreting its bits.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvane {

struct FormatArg {
  enum class Kind { kInt, kReal, kText };
  Kind kind;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;

  FormatArg(int v) : kind(Kind::kInt), integer(v) {}
  FormatArg(unsigned v) : kind(Kind::kInt), integer(v) {}
  FormatArg(long v) : kind(Kind::kInt), integer(v) {}
  FormatArg(unsigned long v) : kind(Kind::kInt), integer(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : kind(Kind::kInt), integer(v) {}
  FormatArg(unsigned long long v) : kind(Kind::kInt), integer(static_cast<int64_t>(v)) {}
  FormatArg(double v) : kind(Kind::kReal), real(v) {}
  FormatArg(const char* v) : kind(Kind::kText), text(v ? v : "") {}
  FormatArg(std::string_view v) : kind(Kind::kText), text(v) {}
  FormatArg(const std::string& v) : kind(Kind::kText), text(v) {}
};

using FormatArgs = std::initializer_list<FormatArg>;

// Formats into at most max_bytes - 1 bytes (a longer result is cut at a character boundary of
// code page 932 text). Missing arguments print as 0 or the empty text.
std::string SafeFormat(std::string_view format, FormatArgs args, size_t max_bytes = 4096);
std::string SafeFormat(std::string_view format, const FormatArg* args, size_t count,
                       size_t max_bytes = 4096);

// Cuts text to at most max_len bytes without splitting a two-byte character.
void TruncateText(std::string& text, size_t max_len);

}  // namespace corvane
