// Placeholder bodies while the system-variable access is being written.
#include "script/vm/system_variable_hooks.h"

namespace corvane::vm {

SystemVariableHooks SetSystemVariableHooks(const SystemVariableHooks&) {
  return {};
}
int64_t ReadSystemInteger(int32_t, int64_t) {
  return 0;
}
double ReadSystemReal(int32_t, int64_t) {
  return 0;
}
void ReadSystemText(int32_t, int64_t, std::string* out) {
  out->clear();
}
bool WriteSystemVariable(int32_t, int64_t, const SystemValue&, int32_t) {
  return false;
}

}  // namespace corvane::vm
