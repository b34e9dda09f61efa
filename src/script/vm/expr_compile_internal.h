// Shared between the numeric and the text compilers of expressions; internal to expr_compile*.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "script/vm/expr_compiled.h"

namespace corvane::vm::compile {

// The integer steps of a numeric expression (appended to `out`); false, with nothing appended,
// when the bytes are not an expression the compiled forms run.
bool CompileIntegerSteps(const uint8_t* expr, uint32_t length, std::vector<IntStep>* out);

// A text program for the bytes (appended to the storage and the integer steps of its
// sub-programs); false, with nothing appended, when they are not of that kind. Sets the text
// fields and form of `out`.
bool CompileTextProgram(const uint8_t* expr, uint32_t length, std::vector<IntStep>* int_steps,
                        TextStorage* texts, CompiledExpression* out);

}  // namespace corvane::vm::compile
