// Placeholder bodies while the variable store is being written.
#include "script/vm/variables.h"

namespace corvane::vm {

bool AllocateVariableTable(int32_t) {
  return true;
}
int32_t VariableCount() {
  return 0;
}
void ResetVariableTable() {}
VariableRecord* FindVariable(int32_t) {
  return nullptr;
}
bool VariableExists(int32_t) {
  return false;
}
bool DeclareVariable(int32_t, VarType, const int32_t*, int, const InitialValue&, uint8_t) {
  return false;
}
int64_t GetIntegerElement(int32_t, int64_t) {
  return 0;
}
double GetRealElement(int32_t, int64_t) {
  return 0;
}
const std::string* GetStringElement(int32_t, int64_t) {
  return nullptr;
}
bool SetElementFromInteger(int32_t, int64_t, int64_t) {
  return false;
}
bool SetElementFromReal(int32_t, int64_t, double) {
  return false;
}
bool SetElementFromText(int32_t, int64_t, std::string_view) {
  return false;
}
int64_t LinearElementIndex(const VariableRecord&, const int64_t*, int) {
  return -1;
}

}  // namespace corvane::vm
