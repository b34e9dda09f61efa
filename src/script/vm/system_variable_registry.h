// Binding system variables (numbers 0..999). Each owner binds the numbers it serves with a
// reader per declared type and a write rule, and keeps the state behind them: the VM its clocks,
// call parameters, paths and facts; the window code its key table and window requests; every
// later subsystem its own. A number without a reader reads 0, 0.0 or the empty text; one without
// a write rule refuses assignments (integer and string: 101150; real: nothing happens).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/system_variable_hooks.h"

namespace corvane::vm {

constexpr int32_t kSystemVariableCount = 1000;

using SystemReadInteger = int64_t (*)(int32_t number, int64_t element);
using SystemReadReal = double (*)(int32_t number, int64_t element);
// Writes the text into out; texts longer than 4095 bytes are cut at a character boundary.
using SystemReadText = void (*)(int32_t number, int64_t element, std::string* out);
// op is the LET operator code 0..8.
using SystemWrite = SystemWriteResult (*)(int32_t number, int64_t element, const SystemValue& value,
                                          int32_t op);

// Sets the members given (non-null) of the numbers first..last.
void BindSystemIntegers(int32_t first, int32_t last, SystemReadInteger read,
                        SystemWrite write = nullptr);
void BindSystemReals(int32_t first, int32_t last, SystemReadReal read, SystemWrite write = nullptr);
void BindSystemTexts(int32_t first, int32_t last, SystemReadText read, SystemWrite write = nullptr);

// The first bytes of text that fit in limit bytes without splitting a double-byte character.
std::string_view CutAtCharacter(std::string_view text, size_t limit);

// LET operators 0..8 on an integer ("/=" and "%=" by 0 leave it unchanged).
int64_t ApplyIntegerOp(int32_t op, int64_t current, int64_t value);

}  // namespace corvane::vm
