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

#include "script/format/command_ids.h"

namespace corvane::vm {

constexpr int kCommandMath = script::Number(script::CommandId::MATH);
constexpr int kCommandCurve = script::Number(script::CommandId::CURVE);
constexpr int kCommandVarOp = script::Number(script::CommandId::VAROP);
constexpr int kCommandVarInfo = script::Number(script::CommandId::VARINFO);

int8_t CmdVarOp();
int8_t CmdVarInfo();
int8_t CmdMath();
int8_t CmdCurve();

}  // namespace corvane::vm
