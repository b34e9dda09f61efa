// VAROP: number-text conversion, text edits, array edits and re-initialisation, in that order.
// The conversion excludes everything else; a substring or a deletion ends the command.
#include <charconv>
#include <string>
#include <string_view>

#include "base/safe_format.h"
#include "runtime/error_report.h"
#include "script/vm/argument_access.h"
#include "script/vm/text_conversions.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/var_utility_support.h"
#include "script/vm/varop_arrays.h"

namespace corvane::vm {
namespace {

using varutil::ElementText;
using varutil::kErrorWrongValueKind;
using varutil::SkipCharacters;
using varutil::TypeOf;

enum VarOpArgument : int {
  kSource = 0,
  kDestination = 1,
  kDelete = 2,
  kSubstring = 3,
  kStart = 4,
  kLength = 5,
  kConvert = 6,
  kUpperAscii = 7,
  kUpper = 8,
  kLowerAscii = 9,
  kLower = 10,
  kFullWidth = 11,
  kHalfWidth = 12,
  kResize = 13,
  kInsert = 14,
  kRemove = 15,
  kReinitialise = 16,
  kFirstIntegerMask = 17,
  kFirstRealMask = 21,
  kFirstTextMask = 25,
};

constexpr runtime::ErrorId kErrorUnconvertibleTypes = 108200;
constexpr runtime::ErrorId kErrorNotANumber = 108210;
constexpr runtime::ErrorId kErrorNotAString = 108220;
constexpr runtime::ErrorId kErrorSubstringStart = 120010;
constexpr runtime::ErrorId kErrorSubstringLength = 120020;
constexpr runtime::ErrorId kErrorDeleteStart = 120110;
constexpr runtime::ErrorId kErrorDeleteLength = 120120;

// Results of the width conversions are cut to the size of a script text.
constexpr size_t kWidthBufferSize = 4096;

int8_t Fail(runtime::ErrorId id) {
  runtime::ReportScriptError(id);
  return -1;
}

// --- Number-text conversion ------------------------------------------------------------------

struct ParsedNumber {
  enum class Kind : uint8_t { kInteger, kReal, kBadHex, kNotANumber } kind = Kind::kInteger;
  int64_t integer = 0;
  double real = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The rules of the expressions' text-to-number conversion: "0x" and 1..16 hexadecimal digits
// (what follows them is ignored); otherwise only digits, "." and "-", read as a double with a
// ".", else as a decimal integer prefix wrapping in 64 bits.
ParsedNumber ParseNumberText(std::string_view text) {
  ParsedNumber parsed;
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t i = 2; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits) {
      value = value << 4 | static_cast<uint64_t>(HexDigit(text[i]));
    }
    if (digits == 0 || digits > 16) parsed.kind = ParsedNumber::Kind::kBadHex;
    parsed.integer = static_cast<int64_t>(value);
    return parsed;
  }
  bool has_point = false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) {
      parsed.kind = ParsedNumber::Kind::kNotANumber;
      return parsed;
    }
    has_point |= c == '.';
  }
  if (has_point) {
    parsed.kind = ParsedNumber::Kind::kReal;
    if (std::from_chars(text.data(), text.data() + text.size(), parsed.real).ec != std::errc()) {
      parsed.real = 0;
    }
    return parsed;
  }
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  parsed.integer = static_cast<int64_t>(negative ? 0 - value : value);
  return parsed;
}

int8_t ConvertNumberText(const OutputVariableRef& source, const OutputVariableRef& destination) {
  const VarType from = TypeOf(source.number);
  const VarType to = TypeOf(destination.number);
  const bool to_number = to == VarType::kInteger || to == VarType::kReal;
  if (from == VarType::kInteger && to == VarType::kString) {
    const int64_t value = GetIntegerElement(source.number, source.element);
    return StoreText(destination, std::to_string(value)) ? 0 : -1;
  }
  if (from == VarType::kReal && to == VarType::kString) {
    const double value = GetRealElement(source.number, source.element);
    return StoreText(destination, SafeFormat("%f", {value})) ? 0 : -1;
  }
  if (from != VarType::kString || !to_number) return Fail(kErrorUnconvertibleTypes);

  const ParsedNumber parsed = ParseNumberText(ElementText(source));
  switch (parsed.kind) {
    case ParsedNumber::Kind::kBadHex:
      return -1;  // no message, as the expressions' conversion
    case ParsedNumber::Kind::kNotANumber:
      return Fail(kErrorNotANumber);
    case ParsedNumber::Kind::kReal:
      return StoreReal(destination, parsed.real) ? 0 : -1;
    case ParsedNumber::Kind::kInteger:
      break;
  }
  return StoreInteger(destination, parsed.integer) ? 0 : -1;
}

// --- Text edits ------------------------------------------------------------------------------

bool AnyTextEditGiven() {
  for (int id :
       {kDelete, kSubstring, kUpperAscii, kUpper, kLowerAscii, kLower, kFullWidth, kHalfWidth}) {
    if (Given(id)) return true;
  }
  return false;
}

// Positions count characters from 1; a start of 1 or less is the first character. A start
// beyond the last character is refused.
bool SeekStart(std::string_view text, int64_t start, size_t* pos) {
  *pos = 0;
  if (start <= 1) return true;
  return SkipCharacters(text, start - 1, pos) && *pos < text.size();
}

// The byte range of the `length` characters from `start` (none for length <= 0).
struct CharacterRange {
  size_t begin = 0;
  size_t end = 0;
};
runtime::ErrorId FindRange(std::string_view text, runtime::ErrorId start_error,
                           runtime::ErrorId length_error, CharacterRange* range) {
  if (!SeekStart(text, Integer(Given(kStart)), &range->begin)) return start_error;
  range->end = range->begin;
  const int64_t length = Integer(Given(kLength));
  if (length > 0 && !SkipCharacters(text, length, &range->end)) return length_error;
  return 0;
}

int8_t Substring(const std::string& text, const OutputVariableRef& target) {
  CharacterRange range;
  if (runtime::ErrorId error =
          FindRange(text, kErrorSubstringStart, kErrorSubstringLength, &range)) {
    return Fail(error);
  }
  return StoreText(target, std::string_view(text).substr(range.begin, range.end - range.begin))
             ? 0
             : -1;
}

int8_t DeleteCharacters(const std::string& text, const OutputVariableRef& target) {
  CharacterRange range;
  if (runtime::ErrorId error = FindRange(text, kErrorDeleteStart, kErrorDeleteLength, &range)) {
    return Fail(error);
  }
  std::string rest = text.substr(0, range.begin) + text.substr(range.end);
  return StoreText(target, rest) ? 0 : -1;
}

using Conversion = std::string (*)(std::string_view);
struct ConversionStep {
  int id;
  Conversion convert;
};
// Applied in this order, each from the source into the destination.
constexpr ConversionStep kConversions[] = {
    {kFullWidth, ToFullWidth},    {kHalfWidth, ToHalfWidth},     {kUpperAscii, UpperCaseAscii},
    {kUpper, UpperCaseMultibyte}, {kLowerAscii, LowerCaseAscii}, {kLower, LowerCaseMultibyte},
};

int8_t ConvertText(const std::string& text, const OutputVariableRef& destination) {
  for (const ConversionStep& step : kConversions) {
    if (!Given(step.id)) continue;
    std::string converted = step.convert(text);
    TruncateText(converted, kWidthBufferSize - 1);
    if (!StoreText(destination, converted)) return -1;
  }
  return 0;
}

// The source and a given destination must be strings. *finished tells that a substring or a
// deletion ended the command.
int8_t EditText(const OutputVariableRef& source, const OutputVariableRef& destination,
                bool* finished) {
  const bool has_destination = Given(kDestination) != 0;
  if (TypeOf(source.number) != VarType::kString ||
      (has_destination && TypeOf(destination.number) != VarType::kString)) {
    return Fail(kErrorNotAString);
  }
  const std::string text = ElementText(source);
  const OutputVariableRef& target = has_destination ? destination : source;
  if (Given(kSubstring)) {
    *finished = true;
    return Substring(text, target);
  }
  if (Given(kDelete)) {
    *finished = true;
    return DeleteCharacters(text, target);
  }
  // The conversions write nowhere but the destination.
  if (!has_destination) return Fail(kErrorWrongValueKind);
  return ConvertText(text, destination);
}

// --- Array edits and re-initialisation ---------------------------------------------------------

int8_t EditArray(int32_t number) {
  varop::EditResult result = varop::EditResult::kDone;
  if (int p = Given(kResize)) result = varop::ResizeArray(number, Operator(p), Integer(p));
  if (result == varop::EditResult::kDone && Given(kInsert)) {
    result = varop::InsertElement(number, Integer(Given(kInsert)));
  }
  if (result == varop::EditResult::kDone && Given(kRemove)) {
    result = varop::RemoveElement(number, Integer(Given(kRemove)));
  }
  return result == varop::EditResult::kDone ? 0 : -1;
}

// A mask of four bits from the presence of four consecutive argument ids.
uint8_t PresenceMask(int first_id) {
  uint8_t mask = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (Given(first_id + bit)) mask |= static_cast<uint8_t>(1 << bit);
  }
  return mask;
}

}  // namespace

int8_t CmdVarOp() {
  if (FetchArguments(kCommandVarOp) != 0) return -1;
  const OutputVariableRef source = OutputVariable(Given(kSource));
  const OutputVariableRef destination = OutputVariable(Given(kDestination));
  if (Given(kConvert)) {
    // Without a destination there is nothing to convert into.
    if (!Given(kDestination)) return Fail(kErrorWrongValueKind);
    return ConvertNumberText(source, destination);
  }
  if (AnyTextEditGiven()) {
    bool finished = false;
    if (EditText(source, destination, &finished) != 0) return -1;
    if (finished) return 0;
  }
  if (EditArray(source.number) != 0) return -1;
  if (Given(kReinitialise) &&
      !varop::ReinitialiseGlobals(PresenceMask(kFirstIntegerMask), PresenceMask(kFirstRealMask),
                                  PresenceMask(kFirstTextMask))) {
    return -1;
  }
  return 0;
}

}  // namespace corvane::vm
