// Script and system error reporting. Every error has a numeric id whose text comes from the
// game's error-text file, or from the built-in texts for the ids needed before or without it.
// A script error is prefixed with the running script's name and line. Only the first report of a
// run shows the dialog; a fatal report sets the quit flag, which ends the run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/safe_format.h"

namespace corvane::runtime {

using ErrorId = int32_t;

void ReportScriptError(ErrorId id, bool fatal = true, FormatArgs args = {});
void ReportSystemError(ErrorId id, bool fatal = true, FormatArgs args = {});

// The unformatted text of an id: built-in text, else the error-text table, else the fallback.
std::string ErrorTextFor(ErrorId id);

// The error-text table from the game's error-text file (code page 932 texts).
void SetErrorTexts(std::vector<std::pair<ErrorId, std::string>> texts);

// Where a script error happened: the running script's name and the instruction's line. The VM
// installs the provider; it returns false when no script list is loaded or no task is running.
struct ScriptPosition {
  std::string script_name;
  int32_t line = 1;
};
using ScriptPositionProvider = bool (*)(ScriptPosition* out);
void SetScriptPositionProvider(ScriptPositionProvider provider);

// Developer mode offers the Edit button; the editor jump is called with the last position.
using EditorJump = void (*)(const ScriptPosition& position);
void SetDeveloperMode(bool on);
void SetEditorJump(EditorJump jump);

// What the run reported, for the exit status and the variable dump.
struct ReportedError {
  ErrorId id = 0;
  std::string text;  // formatted, code page 932
};
bool AnyErrorReported();
// Records a failure that was shown as a plain message box (start-up failures the error ids do
// not cover) as the run's error, with id 0, when none was reported before; no dialog.
void RecordUnnumberedFailure(std::string text);
const ReportedError& FirstError();
const ScriptPosition& LastErrorPosition();

// Forgets everything reported (for tests and restarts).
void ResetErrorReporting();

}  // namespace corvane::runtime
