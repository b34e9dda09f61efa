// Placeholder bodies while argument access is being written: every argument reads as absent.
#include "script/vm/argument_access.h"

namespace corvane::vm {

int FetchArguments(int) {
  return 0;
}
int FetchArgumentsForCall(int) {
  return 0;
}
int Given(int) {
  return 0;
}
int64_t Integer(int) {
  return 0;
}
const char* Text(int) {
  return "";
}
uint32_t TextLength(int) {
  return 0;
}
DeferredExpression Deferred(int) {
  return {};
}
int32_t Operator(int) {
  return 0;
}
OutputVariableRef OutputVariable(int) {
  return {};
}
int32_t ArgumentId(int) {
  return 0;
}
int32_t Selector(int) {
  return 0;
}

}  // namespace corvane::vm
