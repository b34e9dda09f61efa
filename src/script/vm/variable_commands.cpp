// Placeholder bodies while the variable commands are being written.
#include "script/vm/variable_commands.h"

namespace corvane::vm {

int8_t CmdDimInt() {
  return 0;
}
int8_t CmdDimReal() {
  return 0;
}
int8_t CmdDimStr() {
  return 0;
}
int8_t CmdLet() {
  return 0;
}
void ApplyIntegerOperator(int32_t, int64_t, int32_t, int64_t) {}
void ApplyRealOperator(int32_t, int64_t, int32_t, double) {}

}  // namespace corvane::vm
