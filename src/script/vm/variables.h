// The variable store: one record per variable number, allocated when the variable table is
// sized. Numbers 1000 and above are the scripts' own variables; numbers below 1000 are system
// variables whose values the runtime computes (the store keeps only their declared shape and
// the texts it hands out).
//
// Every variable is a flat vector of elements addressed by a linear index; an array's last index
// varies fastest.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::vm {

enum class VarType : uint8_t { kUndeclared = 0, kInteger = 1, kReal = 2, kString = 3 };

constexpr int32_t kFirstUserVariable = 1000;
constexpr int kMaxDimensions = 8;
constexpr int64_t kMaxElements = 4000000;

struct VariableRecord {
  uint8_t var_class = 0;  // the declaration's class byte; not interpreted here
  VarType type = VarType::kUndeclared;
  uint8_t dim_count = 0;  // 0 for a scalar
  uint32_t dims[kMaxDimensions] = {};
  int64_t element_count = 0;
  std::vector<int64_t> ints;       // type kInteger
  std::vector<double> reals;       // type kReal
  std::vector<std::string> texts;  // type kString; each buffer only grows
  uint64_t charged_bytes = 0;      // what the record holds of the memory budget
};

// The initial value of every element of a declaration; the member matching the type is used.
struct InitialValue {
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// Sizes the table to count records (highest variable number + 1), all undeclared. Reports
// 100010 and returns false when it cannot be allocated (or count is negative).
bool AllocateVariableTable(int32_t count);
int32_t VariableCount();
// Frees every variable (tests, restarts).
void ResetVariableTable();

// The record of variable n, or nullptr outside the table.
VariableRecord* FindVariable(int32_t number);
// True for a number inside the table whose record is declared.
bool VariableExists(int32_t number);

// Declares n with the type, the dimensions (dim_count 0..8; each taken as a signed 32-bit value)
// and the initial value of every element, discarding the old contents. Errors: 101100 with the
// argument 4000000 (more than 4,000,000 elements), 101110 (no elements: a dimension of 0 or
// less), 100010 (allocation, or more than the memory budget allows); on any of them the variable
// keeps its old storage. A number outside the table or a dim_count outside 0..8 returns false
// without a message.
bool DeclareVariable(int32_t number, VarType type, const int32_t* dims, int dim_count,
                     const InitialValue& initial, uint8_t var_class = 0);

// Makes room for size bytes in string element e of a user variable, within the memory budget
// (100010 when it does not fit). Element buffers only grow. False after the report.
bool GrowTextElement(VariableRecord& record, int64_t element, size_t size);

// Charges the record what it now holds, after an operation changed its elements in place
// (resizing, inserting, removing). Growth beyond the budget is for the caller to refuse first.
void RechargeVariable(VariableRecord& record);
// What one more element of the type costs the budget, not counting a text's own buffer.
uint64_t ElementFootprint(VarType type);

// Element getters. Out of range, undeclared or the wrong type: 0, 0.0. System variables (n <
// 1000) are read through the system-variable readers (system_variable_hooks.h).
int64_t GetIntegerElement(int32_t number, int64_t element);
double GetRealElement(int32_t number, int64_t element);
// The element's text, or nullptr when e is out of range or the variable is not a string. For a
// system variable the text is computed first and kept in element e of its record.
const std::string* GetStringElement(int32_t number, int64_t element);

// Element setters. An element index that is negative or not below the element count stores
// nothing and returns false without a message. The wrong kind of value for the variable
// reports 101140 and returns false. Integers into reals are converted; reals into integers
// truncate toward zero.
bool SetElementFromInteger(int32_t number, int64_t element, int64_t value);
bool SetElementFromReal(int32_t number, int64_t element, double value);
bool SetElementFromText(int32_t number, int64_t element, std::string_view text);

// The linear element index of the first dim_count indices (row-major, last index fastest), each
// taken as its low 32 bits, unsigned. -1 when fewer indices than dimensions are given or an
// index is not below its dimension; indices beyond the dimension count are ignored.
int64_t LinearElementIndex(const VariableRecord& record, const int64_t* indices, int count);

// Walks every declared user variable (number >= 1000) in number order.
template <typename Visit>
void ForEachUserVariable(Visit&& visit) {
  for (int32_t n = kFirstUserVariable; n < VariableCount(); ++n) {
    const VariableRecord* record = FindVariable(n);
    if (record && record->type != VarType::kUndeclared) visit(n, *record);
  }
}

}  // namespace corvane::vm
