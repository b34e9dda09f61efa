/*
 * Parses project.qvp text line by line into ProjectSettings, changing only the fields whose keys
 * appear, so anything unset keeps its earlier value. Each line that is not blank or a comment is
 * split at its first '=', both sides are trimmed, and one pair of surrounding quotes is removed
 * from the value. The key is then matched against a fixed list, with range or form checks for each
 * key. Parsing stops at the first bad line, but fields set by earlier lines stay changed.
 */
#include "asm/project.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace corvane::assembler {
namespace {

// std::isspace also strips tabs and the '\r' of CRLF line ends.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Only one outer pair of quotes is removed, and only when both ends carry one; a lone '"' is kept
// as it is.
std::string Unquote(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Empty items are dropped, so "a, ,b," gives {"a","b"}. Looping while start <= size makes the item
// after the last comma count.
std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string item = Trim(std::string_view(value).substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// The whole string must be one number: "12x", " 5" and "+5" fail, and "-1" fails every range here
// because min is 0.
bool ParseInt(const std::string& value, int64_t min, int64_t max, int64_t* out) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || v < min || v > max) return false;
  *out = v;
  return true;
}

// Case-insensitive, so "Yes", "ON" and "False" are accepted.
bool ParseBool(const std::string& value, bool* out) {
  std::string v = value;
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "1" || v == "yes" || v == "true" || v == "on") return *out = true, true;
  if (v == "0" || v == "no" || v == "false" || v == "off") return *out = false, true;
  return false;
}

// An extension order: names or codes, in probing order.
bool ParseOrder(const std::string& value, const std::map<std::string, uint8_t>& names, uint8_t* out,
                size_t size, std::string* error) {
  std::vector<std::string> items = SplitList(value);
  if (items.size() > size) {
    *error = "at most " + std::to_string(size) + " extensions";
    return false;
  }
  // Slots after the listed items are zeroed, so "png, jpg" gives the order {1,3,0,0,0,0,0,0}.
  std::fill(out, out + size, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i];
    std::transform(item.begin(), item.end(), item.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A leading dot is allowed, so ".WAV" becomes "wav" and then 2. An unnamed item may be a code
    // from 0 to 255, such as "7".
    if (!item.empty() && item[0] == '.') item.erase(0, 1);
    auto it = names.find(item);
    int64_t code;
    if (it != names.end()) {
      out[i] = it->second;
    } else if (ParseInt(item, 0, 255, &code)) {
      out[i] = uint8_t(code);
    } else {
      *error = "unknown extension " + items[i];
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseProjectFile(std::string_view text, std::string_view file_name, ProjectSettings* s,
                      std::string* error) {
  static const std::map<std::string, uint8_t> kImageNames = {{"png", 1}, {"bmp", 2}, {"jpg", 3},
                                                             {"gif", 4}, {"psb", 5}, {"webp", 6}};
  static const std::map<std::string, uint8_t> kSoundNames = {{"ogg", 1}, {"wav", 2}};

  size_t line_number = 0, start = 0;
  // The last line is read even without a trailing newline. Line numbers count blank and comment
  // lines, so messages match the file.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++line_number;
    // Comment markers are only recognised at the start of a trimmed line; text after a value is
    // part of the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto fail = [&](const std::string& message) {
      *error = std::string(file_name) + ":" + std::to_string(line_number) + ": " + message;
      return false;
    };
    // Only the first '=' splits the line, so a value may itself contain '='.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected 'key = value'");
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = Unquote(Trim(std::string_view(line).substr(eq + 1)));
    int64_t n = 0;
    bool flag = false;
    std::string why;
    // Both helpers return false through fail, which has already filled *error, so callers only
    // need to return false.
    auto int_in = [&](int64_t min, int64_t max) {
      return ParseInt(value, min, max, &n) ||
             fail(key + " must be a number from " + std::to_string(min) + " to " +
                  std::to_string(max));
    };
    auto bool_value = [&]() { return ParseBool(value, &flag) || fail(key + " must be 0 or 1"); };

    if (key == "title") {
      s->title = value;
    } else if (key == "title_word") {
      // Unlike title, title_word may not be empty.
      if (value.empty()) return fail("title_word must not be empty");
      s->title_word = value;
    } else if (key == "width") {
      if (!int_in(0, 8192)) return false;
      s->screen_width = int32_t(n);
    } else if (key == "height") {
      if (!int_in(0, 8192)) return false;
      s->screen_height = int32_t(n);
    } else if (key == "show_window") {
      if (!bool_value()) return false;
      s->show_window_after_first_frame = flag;
    } else if (key == "game_thread") {
      if (!bool_value()) return false;
      s->game_thread = flag;
    } else if (key == "developer_mode") {
      if (!bool_value()) return false;
      s->developer_mode = flag;
    } else if (key == "sound") {
      if (!int_in(0, 255)) return false;
      s->sound = uint8_t(n);
    } else if (key == "resizable") {
      if (!int_in(0, 255)) return false;
      s->resizable_frame = uint8_t(n);
    } else if (key == "window_style") {
      if (!int_in(0, 255)) return false;
      s->window_style = uint8_t(n);
    } else if (key == "loose_first_development") {
      if (!bool_value()) return false;
      s->loose_first_development = flag;
    } else if (key == "loose_first_packed") {
      if (!bool_value()) return false;
      s->loose_first_packed = flag;
    } else if (key == "build_value") {
      // build_value accepts the full unsigned 32-bit range, from 0 to 4294967295.
      if (!int_in(0, 0xFFFFFFFFll)) return false;
      s->build_value = uint32_t(n);
    } else if (key == "image_order") {
      if (!ParseOrder(value, kImageNames, s->image_extension_order, 8, &why)) return fail(why);
    } else if (key == "sound_order") {
      if (!ParseOrder(value, kSoundNames, s->sound_extension_order, 4, &why)) return fail(why);
    } else if (key == "scripts") {
      // A new list replaces any earlier one, and an empty value clears it, so the sources fall
      // back to the folder scan.
      s->scripts = SplitList(value);
    } else {
      return fail("unknown setting " + key);
    }
  }
  return true;
}

}  // namespace corvane::assembler
