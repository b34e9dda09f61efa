// VAROP's edits of whole variables: resizing a one-dimensional array, inserting and deleting an
// element, and re-initialising groups of global variables from their declarations.
#pragma once
#include <cstdint>

namespace corvane::vm::varop {

// Outcome of an array edit.
enum class EditResult : uint8_t {
  kDone,
  kRefused,  // a message box said why; the command returns -1 without an error, the task yields
  kFailed,   // a script error was reported
};

// The new size is the current size combined with value by op (0 "=", 1 "+=", 2 "-=", 3 "*=",
// 4 "/="; "/=" by 0 keeps the size).
EditResult ResizeArray(int32_t number, int32_t op, int64_t value);
// Elements from index up to the second-to-last move up by one; element index becomes 0, 0.0
// or "". An index at or beyond the last clears the last element.
EditResult InsertElement(int32_t number, int64_t index);
// Elements after index move down by one; the last becomes 0, 0.0 or "".
EditResult RemoveElement(int32_t number, int64_t index);

// Applies the global declarations of scope 1 again. Masks per type (integer, real, string):
// bit k - 1 selects the declarations of class k (1..4); other classes are always applied.
// False after an error was reported.
bool ReinitialiseGlobals(uint8_t integer_mask, uint8_t real_mask, uint8_t text_mask);

}  // namespace corvane::vm::varop
