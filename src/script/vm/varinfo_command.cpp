// VARINFO: one answer about the source variable, its text or its array, written into the result
// element. The first group given decides: the type, the class of the first character, the
// dimensions; otherwise the text and search queries, each given one in turn.
#include <string>
#include <string_view>

#include "runtime/error_report.h"
#include "script/format/command_defs.h"
#include "script/vm/argument_access.h"
#include "script/vm/var_utility_commands.h"
#include "script/vm/var_utility_support.h"

namespace corvane::vm {
namespace {

using varutil::CountCharacters;
using varutil::ElementText;
using varutil::TypeOf;

enum VarInfoArgument : int {
  kSource = 0,
  kResult = 1,
  kType = 2,
  kCharacterClass = 3,
  kDimensionCount = 4,
  kFirstDimension = 5,  // 5..12: dimensions 1..8
  kLastDimension = 12,
  kCharacterCount = 13,
  kFind = 14,
  kFindSmallest = 15,
  kCharacterCode = 16,
  kFindInteger = 17,
  kFindReal = 18,
  kFindText = 19,
  kFirstIndex = 20,
  kLastIndex = 21,
};

constexpr runtime::ErrorId kErrorNotAString = 108220;
constexpr runtime::ErrorId kErrorEmptyText = 101450;

// 2 for a double-byte lead byte, 1 otherwise; the result must be a number.
int8_t CharacterClass(const OutputVariableRef& source, const OutputVariableRef& result) {
  const std::string text = ElementText(source);
  if (text.empty()) {
    runtime::ReportScriptError(kErrorEmptyText, true,
                               {script::CommandName(kCommandVarInfo),
                                script::ArgumentName(kCommandVarInfo, kCharacterClass)});
    return -1;
  }
  return StoreInteger(result, IsLeadByte(static_cast<uint8_t>(text[0])) ? 2 : 1) ? 0 : -1;
}

int8_t Dimensions(const OutputVariableRef& source, const OutputVariableRef& result) {
  const VariableRecord* record = store::VariableAt(source.number);
  int64_t value = 0;
  if (Given(kDimensionCount)) {
    value = record ? record->dim_count : 0;
  } else {
    for (int id = kFirstDimension; id <= kLastDimension; ++id) {
      if (!Given(id)) continue;
      value = record ? record->dims[id - kFirstDimension] : 0;
      break;
    }
  }
  return StoreInteger(result, value) ? 0 : -1;
}

// The search starts at the first index; a negative one starts at element 0.
int64_t FirstIndex() {
  const int64_t first = Integer(Given(kFirstIndex));
  return first < 0 ? 0 : first;
}

// The index of the first element from the first index on that equals the searched value of the
// array's type; -1 when none does, 0 for an array of another type.
int64_t FindValue(const VariableRecord& record) {
  const int64_t first = FirstIndex();
  const auto find = [&](const auto& elements, const auto& value) -> int64_t {
    for (int64_t i = first; i < record.element_count; ++i) {
      if (elements[static_cast<size_t>(i)] == value) return i;
    }
    return -1;
  };
  switch (record.type) {
    case VarType::kInteger:
      return find(record.ints, Integer(Given(kFindInteger)));
    case VarType::kReal:
      return find(record.reals, static_cast<double>(Integer(Given(kFindReal))));
    case VarType::kString:
      return find(record.texts, std::string_view(Text(Given(kFindText))));
    default:
      return 0;
  }
}

// The index of the first occurrence of the smallest text, in byte order, from the first to the
// last index; -1 when the first index is past the end.
int64_t FindSmallestText(const VariableRecord& record) {
  const int64_t first = FirstIndex();
  if (first >= record.element_count) return -1;
  int64_t last = record.element_count - 1;
  if (int p = Given(kLastIndex); p != 0 && Integer(p) < last) last = Integer(p);
  int64_t smallest = first;
  for (int64_t i = first + 1; i <= last; ++i) {
    if (record.texts[static_cast<size_t>(i)] < record.texts[static_cast<size_t>(smallest)]) {
      smallest = i;
    }
  }
  return smallest;
}

// Lead byte x 256 + trail byte for a two-byte character, else the byte; 0 for an empty text.
int64_t CharacterCode(std::string_view text) {
  if (text.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  if (CharLengthAt(text, 0) == 2) return lead * 256 + static_cast<uint8_t>(text[1]);
  return lead;
}

int8_t TextAndSearchQueries(const OutputVariableRef& source, const OutputVariableRef& result) {
  const VariableRecord* record = store::VariableAt(source.number);
  if (record == nullptr) return 0;
  if (Given(kCharacterCount)) {
    if (record->type != VarType::kString) {
      runtime::ReportScriptError(kErrorNotAString);
      return -1;
    }
    return StoreInteger(result, CountCharacters(ElementText(source))) ? 0 : -1;
  }
  if (Given(kFind) && !StoreInteger(result, FindValue(*record))) return -1;
  if (Given(kFindSmallest) && record->type == VarType::kString &&
      !StoreInteger(result, FindSmallestText(*record))) {
    return -1;
  }
  if (Given(kCharacterCode) && !StoreInteger(result, CharacterCode(ElementText(source)))) {
    return -1;
  }
  return 0;
}

bool AnyDimensionGiven() {
  for (int id = kDimensionCount; id <= kLastDimension; ++id) {
    if (Given(id)) return true;
  }
  return false;
}

}  // namespace

int8_t CmdVarInfo() {
  if (FetchArguments(kCommandVarInfo) != 0) return -1;
  const OutputVariableRef source = OutputVariable(Given(kSource));
  const OutputVariableRef result = OutputVariable(Given(kResult));
  if (Given(kType)) {
    return StoreInteger(result, static_cast<int64_t>(TypeOf(source.number))) ? 0 : -1;
  }
  if (Given(kCharacterClass)) return CharacterClass(source, result);
  if (AnyDimensionGiven()) return Dimensions(source, result);
  return TextAndSearchQueries(source, result);
}

}  // namespace corvane::vm
