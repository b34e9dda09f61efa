#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace corvane::platform {
namespace {

// glibc's "CP932" is Microsoft's table, not plain Shift_JIS: 0x8160 is U+FF5E (full-width
// tilde) rather than the wave dash U+301C, 0x817C is U+FF0D, and the NEC and IBM extension rows
// are known.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  // lossy: replace an unconvertible character with '?' and go on.
  bool Convert(std::string_view in, std::string* out, bool lossy, size_t lead_width) {
    std::lock_guard<std::mutex> lock(mutex_);
    out->clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    bool clean = true;
    char buf[1024];
    while (src_left > 0) {
      char* dst = buf;
      size_t dst_left = sizeof buf;
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out->append(buf, dst - buf);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      clean = false;
      if (!lossy) return false;
      // Skip the bad character: a whole two-byte unit of CP932, or one byte of UTF-8.
      size_t skip = 1;
      if (lead_width == 2) {
        unsigned char b = static_cast<unsigned char>(*src);
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && src_left >= 2) skip = 2;
      }
      out->push_back('?');
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string* out) {
  return ToUtf8().Convert(cp932, out, false, 2);
}
bool Utf8ToCp932(std::string_view utf8, std::string* out) {
  return ToCp932().Convert(utf8, out, false, 1);
}
std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  ToUtf8().Convert(cp932, &out, true, 2);
  return out;
}
std::string Utf8ToCp932Lossy(std::string_view utf8) {
  std::string out;
  ToCp932().Convert(utf8, &out, true, 1);
  return out;
}

}  // namespace corvane::platform
