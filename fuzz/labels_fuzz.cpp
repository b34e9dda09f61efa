// The label file parser and the bucket search over what it read.
#include "small_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::script;
  LabelTable table;
  FileCheck check = ParseLabels(data, size, -1, &table);
  fuzz::CheckOutcome(check);
  if (!check.ok()) return 0;
  for (const LabelRecord& label : table.labels) {
    int32_t found = FindLabelIn(table, label.name);
    if (found >= 0 && table.labels[size_t(found)].name != label.name) __builtin_trap();
  }
  FindLabelIn(table, "SYSTEM_START");
  return 0;
}
