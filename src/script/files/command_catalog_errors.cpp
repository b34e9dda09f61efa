// Default texts of every error id the engine reports. Games ship their own wording in the
// error-text file; the assembler writes these when a project gives none. Each text carries
// exactly the printf conversions for the arguments the reporting code passes, in order.
#include "script/files/command_catalog.h"

namespace corvane::script {

const std::vector<ErrorTextSpec>& ErrorTextCatalog() {
  static const std::vector<ErrorTextSpec> texts = {
      // Memory and files.
      {100010, "メモリ不足です。"},
      {104010, "[%s]ファイルを\n読み込めませんでした。"},
      {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
      {104060, "[%s]ファイルが\n存在しません。"},
      {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
      // Argument checks.
      {101000, "%s: argument %s is %I64d; it must be between %I64d and %I64d."},
      {101010, "%s: argument %s is %I64d; it must be at least %I64d."},
      {101020, "%s: argument %s is %I64d; it must be a colour 0x000000-0xFFFFFF or -1."},
      {101030, "%s: argument %s is %I64d; it must be a colour 0x000000-0xFFFFFF."},
      {101210, "%s: argument %s is %I64d; it must not be above %d."},
      {101220, "%s: argument %s is %I64d; it must not be negative."},
      // Variables.
      {101100, "The array has too many elements (at most %d)."},
      {101110, "The array size must be at least 1."},
      {101140, "The value does not fit the type of the variable."},
      // Control flow and tasks.
      {101300, "%s: %s without a matching %s."},
      {101600, "%s: %s nested too deeply (at most %d levels)."},
      {108120, "LOOPEND without an open LOOP."},
      {108180, "The label [%s] does not exist."},
      {101293, "%s: [%s] names a task group, not a task."},
      {101400, "%s: the task [%s] does not exist."},
      {101420, "%s: the task SYSTEM cannot be ended."},
      {102000, "The message text is too long."},
      {102030, "A single message text may not exceed 1024 bytes."},
      {102130, "%s: the script [%s] does not exist."},
      {900000, "The task state text is damaged."},
      {900050, "[内部エラー]\n\nUnknown command number."},
  };
  return texts;
}

}  // namespace corvane::script
