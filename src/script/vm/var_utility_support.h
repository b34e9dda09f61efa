// Helpers shared by the variable utility commands: storing results through output arguments and
// walking texts character by character with the engine's double-byte rule.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/dbcs.h"
#include "script/vm/argument_access.h"
#include "script/vm/output_store.h"
#include "script/vm/variable_store.h"
#include "script/vm/variables.h"

namespace corvane::vm::varutil {

constexpr int32_t kErrorWrongValueKind = 101140;

inline VarType TypeOf(int32_t number) {
  const VariableRecord* record = store::VariableAt(number);
  return record ? record->type : VarType::kUndeclared;
}

// The text of a string element; "" for any other element.
inline std::string ElementText(const OutputVariableRef& ref) {
  const std::string* text = GetStringElement(ref.number, ref.element);
  return text ? *text : std::string();
}

inline int64_t CountCharacters(std::string_view text) {
  int64_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) ++count;
  return count;
}

// Moves *pos over `count` characters; false when the text ends before all are passed.
inline bool SkipCharacters(std::string_view text, int64_t count, size_t* pos) {
  for (int64_t k = 0; k < count; ++k) {
    if (*pos >= text.size()) return false;
    *pos += CharLengthAt(text, *pos);
  }
  return true;
}

}  // namespace corvane::vm::varutil
