// The variable utility commands: what scripts need beyond their expressions. VAROP converts
// between numbers and texts, edits texts and one-dimensional arrays and re-initialises global
// variables; VARINFO answers questions about a variable, a text or an array; MATH computes
// mathematical functions, random numbers, a CRC-32 and the value of an arithmetic text; CURVE
// computes one step of a two-dimensional motion.
//
// Each fetches its arguments, returns 0 when done and -1 after an error. VAROP also returns -1
// without an error after a message box about an unusable array edit, so the task yields.
#pragma once
#include <cstdint>

namespace corvane::vm {

constexpr int kCommandMath = 60;
constexpr int kCommandCurve = 61;
constexpr int kCommandVarOp = 102;
constexpr int kCommandVarInfo = 103;

int8_t CmdVarOp();
int8_t CmdVarInfo();
int8_t CmdMath();
int8_t CmdCurve();

}  // namespace corvane::vm
