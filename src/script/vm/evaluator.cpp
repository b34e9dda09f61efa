// Placeholder bodies while the evaluator is being written: every expression yields 0.
#include "script/vm/evaluator.h"

namespace corvane::vm {
namespace {
LastVariable g_last;
bool g_seen = false;
bool g_reference_only = false;
}  // namespace

int64_t EvalIntegerIntArith(const uint8_t*, uint32_t) {
  return 0;
}
int64_t EvalIntegerRealArith(const uint8_t*, uint32_t) {
  return 0;
}
double EvalRealIntArith(const uint8_t*, uint32_t) {
  return 0;
}
double EvalRealRealArith(const uint8_t*, uint32_t) {
  return 0;
}
uint32_t EvalTextIntArith(const uint8_t*, uint32_t, char*, uint32_t) {
  return 0;
}
uint32_t EvalTextRealArith(const uint8_t*, uint32_t, char*, uint32_t) {
  return 0;
}
int64_t EvalIntegerBySelector(int32_t, const uint8_t*, uint32_t) {
  return 0;
}
double EvalRealBySelector(int32_t, const uint8_t*, uint32_t) {
  return 0;
}
uint32_t EvalTextBySelector(int32_t, const uint8_t*, uint32_t, char*, uint32_t) {
  return 0;
}
bool LastEvaluationFailed() {
  return false;
}
void UseLoadTimeOpcodes(bool) {}
bool VariableSeen() {
  return g_seen;
}
void ClearVariableSeen() {
  g_seen = false;
}
void SetReferenceOnly(bool on) {
  g_reference_only = on;
}
bool ReferenceOnly() {
  return g_reference_only;
}
const LastVariable& LastVariableRecord() {
  return g_last;
}
int LastIndexCount() {
  return 0;
}
const int64_t* LastIndexValues() {
  static int64_t none[kMaxIndices] = {};
  return none;
}

}  // namespace corvane::vm
