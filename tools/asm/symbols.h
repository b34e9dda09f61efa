// Named variables as the assembler knows them: user variables declared in the sources and the
// system variables it declares for the runtime.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::assembler {

enum class ValueType : uint8_t { kInteger = 1, kReal = 2, kString = 3 };

const char* ValueTypeName(ValueType type);

struct VariableInfo {
  std::string name;  // as written in the source (UTF-8)
  uint16_t number = 0;
  ValueType type = ValueType::kInteger;
  std::vector<uint32_t> dimensions;  // empty for a scalar
};

// A compile-time value: a constant's value or the result of a constant expression.
struct ConstantValue {
  ValueType type = ValueType::kInteger;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // code page 932
};

// Resolves the names an expression uses. Script-local names hide global ones.
class SymbolLookup {
 public:
  virtual ~SymbolLookup() = default;
  virtual const VariableInfo* FindVariable(std::string_view name) const = 0;
  // A system variable by number (the "@N" form); nullptr when the assembler does not declare it.
  virtual const VariableInfo* FindSystemVariable(int number) const = 0;
  // A constant ("const NAME = value"); constants are replaced by their value.
  virtual const ConstantValue* FindConstant(std::string_view) const { return nullptr; }
};

}  // namespace corvane::assembler
