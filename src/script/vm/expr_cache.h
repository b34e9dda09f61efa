// Compiled forms of expressions met outside a loaded script's records (see expr_compiled.h):
// compiled on first use and kept in a cache keyed by the expression's address.
#pragma once
#include <cstdint>

namespace corvane::vm::expr {

// Evaluates the expression through its cached compiled form. Returns false, having changed
// nothing, when the expression has no such form or something at run time needs the token loop;
// the caller then runs the token loop. Not for the load-time table or reference-only mode.
bool RunCached(const uint8_t* expr, uint32_t length, bool int_arith);

// Forgets every cached form.
void ClearCompiledCache();

// Compiled forms, cached or a record's own, are used while this is on (the default); tests
// switch it off to compare them with the token loop.
void EnableCompiledForms(bool on);

}  // namespace corvane::vm::expr
