#include "resource/text_fields.h"

#include <functional>

#include "base/dbcs.h"

namespace corvane::resource {
namespace {

// Walks text with the field rules; on_field gets each stored field, on_line_end each line end
// with whether the line had a comma and whether it had any character. Either may return false
// to stop the walk.
template <typename OnField, typename OnLineEnd>
void ScanFields(std::string_view text, OnField&& on_field, OnLineEnd&& on_line_end) {
  std::string field;
  bool double_quoted = false, single_quoted = false;
  bool seen_text = false;  // a character other than a quote in this field
  bool line_comma = false, line_any = false;
  auto append = [&](std::string_view unit) {
    if (field.size() + unit.size() <= kMaxFieldLength) field.append(unit);
  };
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLengthAt(text, i);
    std::string_view unit = text.substr(i, len);
    char c = text[i];
    i += len;
    if (len == 1 && (c == '\r' || c == '\n')) {
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      if (line_comma && !on_field(field)) return;
      if (!on_line_end(line_comma, line_any)) return;
      field.clear();
      double_quoted = false;
      seen_text = line_comma = line_any = false;
      continue;
    }
    line_any = true;
    if (len == 1 && c == '"') {
      double_quoted = !double_quoted;
      append(unit);
    } else if (len == 1 && c == '\'') {
      single_quoted = !single_quoted;
      append(unit);
    } else if (len == 1 && c == ',' && !double_quoted && !single_quoted) {
      if (!on_field(field)) return;
      field.clear();
      seen_text = false;
      line_comma = true;
    } else if (len == 1 && (c == ' ' || c == '\t') && !seen_text) {
      // leading blank: dropped
    } else {
      append(unit);
      seen_text = true;
    }
  }
}

}  // namespace

void ForEachField(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  ScanFields(text, visit, [&](bool comma, bool any) { return comma || any || visit(""); });
}

std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  ForEachField(text, [&](std::string_view field) {
    fields.emplace_back(field);
    return true;
  });
  return fields;
}

int64_t CountFields(std::string_view text) {
  int64_t count = 0;
  ScanFields(
      text,
      [&](const std::string&) {
        ++count;
        return true;
      },
      [&](bool comma, bool any) {
        // The field after the line's last comma was counted by on_field already.
        if (!comma && any) ++count;
        return true;
      });
  return count;
}

void ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  std::string line;
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLengthAt(text, i);
    char c = text[i];
    if (len == 1 && (c == '\r' || c == '\n')) {
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      if (!visit(line)) return;
      line.clear();
      continue;
    }
    if (line.size() + len <= kMaxLineLength) line.append(text.substr(i, len));
    i += len;
  }
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

}  // namespace corvane::resource
