// Splitting a comma-separated game text into fields and lines, for the file-reading commands.
// Texts are code page 932; a two-byte character is never split. The caller appends CR LF to the
// file's bytes first, as the commands do.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::resource {

constexpr size_t kMaxFieldLength = 4095;
constexpr size_t kMaxLineLength = 4094;

// The fields in file order. A comma outside quotes ends a field; quotes (double or single) are
// kept in the field and protect commas; CR LF, CR or LF ends a line and the double-quoted state.
// Spaces and tabs are dropped from a field's start until a character other than a quote is seen.
// At a line end the last field is stored only when the line had a comma; a line with no
// character at all stores one empty field. Fields are cut at 4095 bytes.
std::vector<std::string> SplitFields(std::string_view text);
// The same fields handed to visit one by one as they are split; visit returns false to stop the
// split (the reader's variable is full), so nothing beyond what is kept is ever held.
void ForEachField(std::string_view text, const std::function<bool(std::string_view)>& visit);

// 1 per comma, plus 1 per line end whose line had any character or comma.
int64_t CountFields(std::string_view text);

// Every line (ended by CR LF, CR or LF), cut at 4094 bytes, without its ending.
std::vector<std::string> SplitLines(std::string_view text);
// The same lines handed to visit one by one; visit returns false to stop.
void ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& visit);

}  // namespace corvane::resource
