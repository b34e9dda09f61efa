// Whole variables for commands that move a variable's contents in one piece (the save data
// commands): its type, shape and elements as they are stored, the scope it was declared with,
// and bulk writes of numbers. Element-wise results go through output_store.h instead.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::vm {

// A read-only look at one variable's storage; valid until the variable is declared anew.
struct VariableView {
  uint8_t type = 0;  // 0 undeclared, 1 integer, 2 real, 3 string
  uint8_t dim_count = 0;
  const uint32_t* dims = nullptr;  // dim_count entries
  int64_t element_count = 0;
  const int64_t* ints = nullptr;       // type 1
  const double* reals = nullptr;       // type 2
  const std::string* texts = nullptr;  // type 3
};

// False for a number outside the variable table; an undeclared variable gives type 0.
bool ViewVariable(int32_t number, VariableView* out);

// One past the highest variable number.
int32_t VariableTableEnd();

// The scope of every variable's declaration in the declaration file (1 global, 2 script-local, 3
// global applied with 1, ...), indexed by variable number up to VariableTableEnd(); 0 where the
// file declares no variable.
std::vector<uint8_t> DeclaredScopes();

// Copies count raw 8-byte values (signed integers or IEEE doubles, little-endian) into the
// elements first.. of an integer or real variable. False, storing nothing, when the variable
// has another type or the range does not lie inside it.
bool WriteNumberElements(int32_t number, int64_t first, const uint8_t* bytes, int64_t count);

// Stores a text into a string element (the store's rules: no message for an element outside
// the variable; 100010 when the memory budget refuses it). False when nothing was stored.
bool WriteTextElement(int32_t number, int64_t element, std::string_view text);

}  // namespace corvane::vm
