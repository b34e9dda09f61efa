/*
 * Formats printf-style text from typed FormatArg values without handing the format to the C
 * library. SafeFormat copies two-byte characters whole, parses each conversion's flags, width,
 * precision and length modifiers itself, and rebuilds them into a short spec. AppendConversion
 * then chooses a conversion letter to suit the argument's kind, using snprintf for numbers and
 * AppendText for texts and characters.
 */
#include "base/safe_format.h"

#include <algorithm>
#include <cstdio>

#include "base/dbcs.h"

namespace corvane {
namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsLengthModifier(char c) {
  return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't' ||
         c == 'I';
}

// Formats one value with a conversion's flags, width and precision through snprintf, with a
// conversion letter that matches the C++ type given.
template <typename T>
void AppendWith(std::string& out, const std::string& flags_width, const char* conv, T value) {
  // snprintf returns the full length it wanted, so a result longer than 511 bytes is cut to what
  // fits, and a negative return appends nothing.
  std::string fmt = "%" + flags_width + conv;
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

// Applies the spec to the text itself, counting bytes: with "-10.3" and "abcdef" it writes "abc"
// and then seven spaces. A negative * width arrives as "-5", and its sign counts as the left flag.
void AppendText(std::string& out, const std::string& flags_width, std::string_view text) {
  // "%-10.3s": flags, width, precision. Precision cuts, width pads.
  bool left = flags_width.find('-') != std::string::npos;
  size_t width = 0, precision = std::string::npos;
  size_t i = 0;
  while (i < flags_width.size() && IsFlag(flags_width[i])) ++i;
  while (i < flags_width.size() && flags_width[i] >= '0' && flags_width[i] <= '9') width = width * 10 + (flags_width[i++] - '0');
  if (i < flags_width.size() && flags_width[i] == '.') {
    precision = 0;
    ++i;
    while (i < flags_width.size() && flags_width[i] >= '0' && flags_width[i] <= '9')
      precision = precision * 10 + (flags_width[i++] - '0');
  }
  if (precision < text.size()) text = text.substr(0, precision);
  width = std::min<size_t>(width, 512);
  if (!left && width > text.size()) out.append(width - text.size(), ' ');
  out.append(text);
  if (left && width > text.size()) out.append(width - text.size(), ' ');
}

void AppendConversion(std::string& out, const std::string& flags_width, char conv, const FormatArg* arg) {
  static const FormatArg kNoNumber(0);
  static const FormatArg kNoText("");
  // A missing argument prints as the empty text for s and c, and as 0 for every other conversion.
  if (!arg) arg = (conv == 's' || conv == 'c') ? &kNoText : &kNoNumber;
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      long long v = arg->kind == FormatArg::Kind::kInt    ? arg->integer
                    : arg->kind == FormatArg::Kind::kReal ? static_cast<long long>(arg->real)
                                                          : 0;
      // Each integer letter gets the ll length so that it matches the long long passed; a real is
      // truncated towards zero and a text prints 0.
      const char* c = conv == 'd' || conv == 'i' ? "lld"
                      : conv == 'u'              ? "llu"
                      : conv == 'x'              ? "llx"
                      : conv == 'X'              ? "llX"
                                                 : "llo";
      AppendWith(out, flags_width, c, v);
      return;
    }
    case 'c': {
      // An integer gives its low byte, a text gives its first byte, and a real or an empty text
      // gives a space.
      char ch = arg->kind == FormatArg::Kind::kInt ? static_cast<char>(arg->integer)
                : arg->kind == FormatArg::Kind::kText && !arg->text.empty() ? arg->text[0]
                                                                            : ' ';
      AppendText(out, flags_width, std::string_view(&ch, 1));
      return;
    }
    case 's':
      if (arg->kind == FormatArg::Kind::kText) {
        AppendText(out, flags_width, arg->text);
      } else if (arg->kind == FormatArg::Kind::kInt) {
        AppendText(out, flags_width, std::to_string(arg->integer));
      } else {
        // A real under %s is printed with plain %g, so the spec's flags, width and precision are
        // dropped.
        AppendWith(out, "", "g", arg->real);
      }
      return;
    // Only the floating-point letters reach here, because SafeFormat copies any other letter
    // literally.
    default: {  // f e g E G a A
      double v = arg->kind == FormatArg::Kind::kReal  ? arg->real
                 : arg->kind == FormatArg::Kind::kInt ? static_cast<double>(arg->integer)
                                                      : 0.0;
      char c[2] = {conv, 0};
      AppendWith(out, flags_width, c, v);
      return;
    }
  }
}

}  // namespace

void TruncateText(std::string& text, size_t max_len) {
  if (text.size() <= max_len) return;
  // Advances by whole characters while the next one fits: "a" followed by a two-byte character,
  // cut to 2 bytes, keeps only "a".
  size_t pos = 0;
  while (pos < max_len) {
    size_t len = CharLengthAt(text, pos);
    if (pos + len > max_len) break;
    pos += len;
  }
  text.resize(pos);
}

std::string SafeFormat(std::string_view format, const FormatArg* args, size_t count,
                       size_t max_bytes) {
  std::string out;
  size_t next_arg = 0;
  // The size test runs only between items, so a single conversion may overshoot max_bytes; the
  // final cut trims it.
  for (size_t i = 0; i < format.size() && out.size() < max_bytes;) {
    size_t len = CharLengthAt(format, i);
    // A two-byte character whose trail byte is '%' is copied as it is, not parsed as a conversion.
    if (len == 2 || format[i] != '%') {
      out.append(format.substr(i, len));
      i += len;
      continue;
    }
    size_t start = ++i;
    if (i < format.size() && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::string flags_width;
    while (i < format.size() && IsFlag(format[i])) flags_width.push_back(format[i++]);
    // Pass 0 reads the width, and pass 1 reads a '.' and the precision. A * takes the next
    // argument (0 if it is not an integer) and clamps it to ±512. Written digits keep only their
    // first three, so %12345d pads to 123.
    for (int part = 0; part < 2; ++part) {
      if (part == 1) {
        if (i >= format.size() || format[i] != '.') break;
        flags_width.push_back(format[i++]);
      }
      if (i < format.size() && format[i] == '*') {  // width or precision from an argument
        const FormatArg* a = next_arg < count ? &args[next_arg++] : nullptr;
        long long v = a && a->kind == FormatArg::Kind::kInt ? a->integer : 0;
        v = v < -512 ? -512 : v > 512 ? 512 : v;
        flags_width += std::to_string(v);
        ++i;
      } else {
        size_t digits = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
          if (++digits <= 3) flags_width.push_back(format[i]);
          ++i;
        }
      }
    }
    while (i < format.size() && IsLengthModifier(format[i])) {
      if (format[i] == 'I') {  // I64 / I32 of the Windows C library
        ++i;
        while (i < format.size() && (format[i] == '6' || format[i] == '4' || format[i] == '3' ||
                                     format[i] == '2'))
          ++i;
      } else {
        ++i;
      }
    }
    // A format that ends inside a conversion is copied unchanged from its '%'.
    if (i >= format.size()) {
      out.append(format.substr(start - 1));
      break;
    }
    char conv = format[i++];
    if (conv == 'n') {
      // %n still uses up an argument, so the arguments after it stay lined up with their
      // conversions.
      if (next_arg < count) ++next_arg;
      continue;
    }
    if (std::string_view("diuxXocsfeEgGaA").find(conv) == std::string_view::npos) {
      // An unknown letter is copied together with its spec and uses no argument, so "%5k" stays
      // "%5k".
      out.append(format.substr(start - 1, i - start + 1));
      continue;
    }
    AppendConversion(out, flags_width, conv, next_arg < count ? &args[next_arg++] : nullptr);
  }
  // With max_bytes 0 the loop never runs, so the result is empty and no cut is made.
  if (max_bytes > 0) TruncateText(out, max_bytes - 1);
  return out;
}

std::string SafeFormat(std::string_view format, FormatArgs args, size_t max_bytes) {
  return SafeFormat(format, args.begin(), args.size(), max_bytes);
}

}  // namespace corvane
