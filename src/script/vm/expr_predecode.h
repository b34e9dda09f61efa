// The pre-decoded form of numeric expressions (see expr_predecode.cpp).
#pragma once
#include <cstdint>

namespace corvane::vm::expr {

// Evaluates the expression through its cached pre-decoded form. Returns false, having changed
// nothing, when the expression has no such form or something at run time needs the token loop;
// the caller then runs the token loop. Not for the load-time table or reference-only mode.
bool RunPredecoded(const uint8_t* expr, uint32_t length, bool int_arith);

// Forgets every cached form.
void ClearPredecodedCache();

// On by default; tests switch it off to compare the two paths.
void EnablePredecoding(bool on);
bool PredecodingEnabled();

}  // namespace corvane::vm::expr
