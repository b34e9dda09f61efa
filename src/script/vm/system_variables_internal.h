// The system variables' dispatch table: one slot per number with the reader of each declared
// type and the write rule. Each area (clocks, calls, paths, facts, keys, window, messages) binds
// the numbers it serves; a number without a reader reads 0, 0.0 or the empty text and one without
// a write rule refuses assignments (system_variable_hooks.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/vm/system_variable_hooks.h"

namespace corvane::vm::sysvars {

constexpr int32_t kSystemVariableCount = 1000;

using ReadInteger = int64_t (*)(int32_t number, int64_t element);
using ReadReal = double (*)(int32_t number, int64_t element);
using ReadText = void (*)(int32_t number, int64_t element, std::string* out);
using Write = SystemWriteResult (*)(int32_t number, int64_t element, const SystemValue& value,
                                    int32_t op);

struct Slot {
  ReadInteger read_integer = nullptr;
  ReadReal read_real = nullptr;
  ReadText read_text = nullptr;
  Write write = nullptr;
};

using SlotTable = std::array<Slot, kSystemVariableCount>;

// Sets the members given (non-null) of the slots first..last.
void BindIntegers(SlotTable& table, int32_t first, int32_t last, ReadInteger read,
                  Write write = nullptr);
void BindReals(SlotTable& table, int32_t first, int32_t last, ReadReal read, Write write = nullptr);
void BindTexts(SlotTable& table, int32_t first, int32_t last, ReadText read, Write write = nullptr);

// Each area binds its numbers and resets its state to the start-up values.
void BindClocks(SlotTable& table);
void BindCalls(SlotTable& table);
void BindPaths(SlotTable& table);
void BindFacts(SlotTable& table);
void BindKeys(SlotTable& table);
void BindWindow(SlotTable& table);
void BindMessages(SlotTable& table);

// The first bytes of text that fit in limit bytes without splitting a double-byte character.
std::string_view CutAtCharacter(std::string_view text, size_t limit);

// LET operators 0..8 on an integer ("/=" and "%=" by 0 leave it unchanged).
int64_t ApplyIntegerOp(int32_t op, int64_t current, int64_t value);

}  // namespace corvane::vm::sysvars
