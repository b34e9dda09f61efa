// The dispatch of system-variable reads and writes through the per-number slot table, and the
// installation of the table into the variable store.
#include "script/vm/system_variables.h"

#include <array>
#include <type_traits>

#include "base/dbcs.h"
#include "script/vm/expr_arith.h"
#include "script/vm/pause_gate.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/system_variables_internal.h"

namespace corvane::vm {
namespace sysvars {
namespace {

// Texts handed to the store fit the evaluator's 4096-byte text buffer.
constexpr size_t kTextLimit = 4095;

// One slot per number: the reader of each declared type and the write rule.
struct Slot {
  // Keeps one Slot per system variable number 0..999, each holding a reader per declared type and
  // a write rule, filled by each owner's Bind calls. The four hook functions look a number up and
  // fall back to 0, 0.0, the empty text or kNoWriteRule when nothing is bound.
  // InstallSystemVariables clears both tables, lets each owner bind, installs the hooks and only
  // then hands g_integer_readers to SetDirectIntegerReaders, since installing hooks withdraws any
  // direct readers. g_integer_readers repeats the slots' integer readers contiguously for compiled
  // expressions.
  SystemReadInteger read_integer = nullptr;
  SystemReadReal read_real = nullptr;
  SystemReadText read_text = nullptr;
  SystemWrite write = nullptr;
};

std::array<Slot, kSystemVariableCount> g_slots;
// The integer readers again, contiguous: compiled expressions call them directly.
static_assert(kSystemVariableCount == kDirectReaderCount);
std::array<DirectIntegerReader, kSystemVariableCount> g_integer_readers;

const Slot* SlotOf(int32_t number) {
  return (number >= 0 && number < kSystemVariableCount) ? &g_slots[number] : nullptr;
}

int64_t ReadIntegerHook(int32_t number, int64_t element) {
  const Slot* slot = SlotOf(number);
  return (slot && slot->read_integer) ? slot->read_integer(number, element) : 0;
}

double ReadRealHook(int32_t number, int64_t element) {
  const Slot* slot = SlotOf(number);
  return (slot && slot->read_real) ? slot->read_real(number, element) : 0.0;
}

void ReadTextHook(int32_t number, int64_t element, std::string* out) {
  out->clear();
  const Slot* slot = SlotOf(number);
  if (!slot || !slot->read_text) return;
  slot->read_text(number, element, out);
  // A longer text is cut at a character boundary: 4096 bytes with a two-byte character starting at
  // byte 4094 keep 4094 bytes.
  if (out->size() > kTextLimit) out->resize(CutAtCharacter(*out, kTextLimit).size());
}

SystemWriteResult WriteHook(int32_t number, int64_t element, const SystemValue& value, int32_t op) {
  const Slot* slot = SlotOf(number);
  if (!slot || !slot->write) return SystemWriteResult::kNoWriteRule;
  return slot->write(number, element, value, op);
}

template <typename Member, typename Value>
void Bind(int32_t first, int32_t last, Member member, Value read, SystemWrite write) {
  // Numbers outside 0..999 are skipped; a null reader or write rule leaves the existing one, so a
  // later call can add a write rule alone.
  for (int32_t n = first; n <= last && n < kSystemVariableCount; ++n) {
    if (n < 0) continue;
    if (read) g_slots[n].*member = read;
    if constexpr (std::is_same_v<Value, SystemReadInteger>) {
      // Keeps the contiguous reader table in step with the slots.
      if (read) g_integer_readers[size_t(n)] = read;
    }
    if (write) g_slots[n].write = write;
  }
}

}  // namespace
}  // namespace sysvars

void BindSystemIntegers(int32_t first, int32_t last, SystemReadInteger read, SystemWrite write) {
  sysvars::Bind(first, last, &sysvars::Slot::read_integer, read, write);
}
void BindSystemReals(int32_t first, int32_t last, SystemReadReal read, SystemWrite write) {
  sysvars::Bind(first, last, &sysvars::Slot::read_real, read, write);
}
void BindSystemTexts(int32_t first, int32_t last, SystemReadText read, SystemWrite write) {
  sysvars::Bind(first, last, &sysvars::Slot::read_text, read, write);
}

std::string_view CutAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t next = pos + CharLengthAt(text, pos);
    if (next > limit) break;
    pos = next;
  }
  return text.substr(0, pos);
}

int64_t ApplyIntegerOp(int32_t op, int64_t current, int64_t value) {
  switch (op) {
    case 0:
      return value;
    case 1:
      return expr::IntAdd(current, value);
    case 2:
      return expr::IntSub(current, value);
    case 3:
      return expr::IntMul(current, value);
    case 4:
      // Dividing by 0 leaves the value: op 4 with current 7 and value 0 gives 7; an unknown op
      // also returns current.
      return value == 0 ? current : expr::IntDiv(current, value);
    case 5:
      return value == 0 ? current : expr::IntRem(current, value);
    case 6:
      return current & value;
    case 7:
      return current | value;
    case 8:
      return current ^ value;
    default:
      return current;
  }
}

void InstallSystemVariables() {
  using namespace sysvars;
  // Clearing first means a reinstall keeps no binding from an earlier one.
  sysvars::g_slots = {};
  sysvars::g_integer_readers = {};
  BindClocks();
  BindCalls();
  BindPaths();
  BindFacts();
  BindMessages();
  SystemVariableHooks hooks;
  hooks.read_integer = ReadIntegerHook;
  hooks.read_real = ReadRealHook;
  hooks.read_text = ReadTextHook;
  hooks.write = WriteHook;
  // Hooks go in before the direct readers, because SetSystemVariableHooks withdraws any reader
  // table.
  SetSystemVariableHooks(hooks);
  SetDirectIntegerReaders(sysvars::g_integer_readers.data());
  SetPauseEndListener(AddPauseToGameClocks);
}

}  // namespace corvane::vm
