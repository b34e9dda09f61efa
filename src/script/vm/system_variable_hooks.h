// How the store reads and writes system variables (numbers below 1000). The indirect numbers
// 50, 51, 52 and 70 are served here; every other number goes to the installed hooks, which the
// system-variable code provides. Without hooks every read gives 0, 0.0 or the empty text, and
// writes follow the rule for numbers without a write rule (integer and string: 101150; real:
// nothing happens).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::vm {

constexpr int32_t kIndirectInteger = 50;
constexpr int32_t kIndirectReal = 51;
constexpr int32_t kIndirectText = 52;
constexpr int32_t kIndirectType = 70;

constexpr bool IsIndirectSystemVariable(int32_t number) {
  return number == kIndirectInteger || number == kIndirectReal || number == kIndirectText ||
         number == kIndirectType;
}

// The value a LET delivers to a system variable element, evaluated by the entry matching the
// variable's declared type.
struct SystemValue {
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// Outcome of a write hook.
enum class SystemWriteResult : uint8_t {
  kDone = 0,     // stored (or deliberately ignored)
  kNoWriteRule,  // the caller reports 101150 for integer and string variables
  kFailed,       // the hook reported its own error
};

struct SystemVariableHooks {
  int64_t (*read_integer)(int32_t number, int64_t element) = nullptr;
  double (*read_real)(int32_t number, int64_t element) = nullptr;
  // Writes the text (at most 4095 bytes) into out.
  void (*read_text)(int32_t number, int64_t element, std::string* out) = nullptr;
  // op is the LET operator code 0..8.
  SystemWriteResult (*write)(int32_t number, int64_t element, const SystemValue& value,
                             int32_t op) = nullptr;
};

// Installs the hooks (any member may be null); returns the previous set. The direct readers
// below are withdrawn until SetDirectIntegerReaders names them again.
SystemVariableHooks SetSystemVariableHooks(const SystemVariableHooks& hooks);

// The integer readers of numbers 0..999 the installed hooks call, by number (nullptr reads 0),
// so that compiled expressions call the reader itself instead of going through the hooks. Set by
// the code that installs those hooks, together with them; nullptr while no such table goes with
// the hooks. The indirect numbers have no entry: they are served here.
using DirectIntegerReader = int64_t (*)(int32_t number, int64_t element);
constexpr int32_t kDirectReaderCount = 1000;
extern const DirectIntegerReader* g_direct_integer_readers;
void SetDirectIntegerReaders(const DirectIntegerReader* readers);

// Reads of system variable n at element e (for 50, 51, 52 and 70, e is a reference value).
int64_t ReadSystemInteger(int32_t number, int64_t element);
double ReadSystemReal(int32_t number, int64_t element);
void ReadSystemText(int32_t number, int64_t element, std::string* out);

// ReadSystemInteger for numbers 0..999, through the direct readers when they are installed.
inline int64_t ReadSystemIntegerDirect(int32_t number, int64_t element) {
  const DirectIntegerReader* readers = g_direct_integer_readers;
  if (readers == nullptr || static_cast<uint32_t>(number) >= uint32_t(kDirectReaderCount) ||
      IsIndirectSystemVariable(number)) {
    return ReadSystemInteger(number, element);
  }
  const DirectIntegerReader read = readers[number];
  return read != nullptr ? read(number, element) : 0;
}

// LET into a system variable element, by its declared type. Reports 101150 (no write rule) or
// 108230 (an indirect write whose referenced variable has another type) and returns false.
bool WriteSystemVariable(int32_t number, int64_t element, const SystemValue& value, int32_t op);

}  // namespace corvane::vm
