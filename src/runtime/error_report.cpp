/*
 * Keeps one ReporterState, built on first use, that every function here shares. Report prefixes a
 * script error with the position the installed provider gives, appends the id's text formatted
 * with the caller's arguments, keeps the first report of the run, and shows the error dialog only
 * once until ResetErrorReporting. ErrorTextFor looks in the built-in texts, then in the table from
 * SetErrorTexts, then falls back to a fixed text.
 */
#include "runtime/error_report.h"

#include <map>

#include "platform/platform.h"
#include "runtime/diag.h"
#include "runtime/error_catalog.h"
#include "runtime/run_control.h"

namespace corvane::runtime {
namespace {

struct ReporterState {
  std::vector<std::pair<ErrorId, std::string>> texts;
  ScriptPositionProvider position_provider = nullptr;
  EditorJump editor_jump = nullptr;
  bool developer_mode = false;
  bool dialog_shown = false;
  bool any_reported = false;
  ReportedError first;
  ScriptPosition last_position;
};

ReporterState& State() {
  static ReporterState state;
  return state;
}

// Texts the runtime needs before or without the error-text file; they win over the file. They
// are the catalogue's texts (the ones the assembler writes into games) of these ids: start-up,
// file and pack errors, the expression evaluator's own limits, unbuilt commands.
constexpr ErrorId kBuiltinTextIds[] = {
    100000, 100010, 104010, 104030, 104060, 104070, 104100, 104110, 104111, 104120, 104130, 104140,
    104150, 106010, 900040, 900031, 900032, 900033, 900034, 900035, 900036, 901040, 900090,
};

const std::map<ErrorId, std::string>& BuiltinTexts() {
  // Built once by taking the catalogue entries whose id is listed in kBuiltinTextIds and
  // converting each to code page 932.
  static const std::map<ErrorId, std::string> texts = [] {
    std::map<ErrorId, std::string> t;
    for (const runtime::ErrorTextEntry& item : runtime::ErrorTextCatalog()) {
      for (ErrorId id : kBuiltinTextIds) {
        if (item.id == id) t[id] = Sjis(item.text);
      }
    }
    return t;
  }();
  return texts;
}

const std::string& FallbackText() {
  static const std::string text = Sjis(
      "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。");
  return text;
}

const std::string& PositionPrefix() {
  static const std::string text = Sjis("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n");
  return text;
}

// The prefix is formatted on its own so that a "%" in a script name or the error text cannot
// shift the caller's arguments.
void Report(ErrorId id, bool fatal, FormatArgs args, bool script_form) {
  ReporterState& s = State();
  // Cleared before each report, so a system error or a provider returning false leaves no earlier
  // position for the Edit button or LastErrorPosition.
  s.last_position = ScriptPosition{"", 1};
  std::string text;
  ScriptPosition position;
  if (script_form && s.position_provider && s.position_provider(&position)) {
    text = SafeFormat(PositionPrefix(), {position.script_name, position.line});
    s.last_position = position;
  }
  // Assigned, not only set: the flag takes the fatal value of the latest report, true or false.
  runtime::QuitFlag() = fatal;
  text += SafeFormat(ErrorTextFor(id), args, 2048);
  // Later reports never replace the first one, fatal or not.
  if (!s.any_reported) {
    s.any_reported = true;
    s.first = ReportedError{id, text};
  }
  // Later reports still set the quit flag and the position but show no dialog until dialog_shown
  // is reset.
  if (s.dialog_shown) return;
  s.dialog_shown = true;
  // Edit is offered only in developer mode with a known script name, since the jump goes to that
  // position.
  bool edit = s.developer_mode && !s.last_position.script_name.empty();
  auto answer = platform::Get().ShowErrorDialog("Corvane Debug Info.", text, edit);
  if (answer == platform::ErrorDialogAnswer::kEdit && edit) {
    // Without an installed jump, choosing Edit brings up an information box instead.
    if (s.editor_jump) {
      s.editor_jump(s.last_position);
    } else {
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kInformation, "%s",
                  Sjis("The editor jump is not available in this build.").c_str());
    }
  }
}

}  // namespace

std::string ErrorTextFor(ErrorId id) {
  auto builtin = BuiltinTexts().find(id);
  // Built-in texts win over the game's table, so a game cannot reword these ids.
  if (builtin != BuiltinTexts().end()) return builtin->second;
  for (const auto& [text_id, text] : State().texts) {
    if (text_id == id) return text;
  }
  return FallbackText();
}

void ReportScriptError(ErrorId id, bool fatal, FormatArgs args) {
  Report(id, fatal, args, true);
}
void ReportSystemError(ErrorId id, bool fatal, FormatArgs args) {
  Report(id, fatal, args, false);
}

void SetErrorTexts(std::vector<std::pair<ErrorId, std::string>> texts) {
  State().texts = std::move(texts);
}
void SetScriptPositionProvider(ScriptPositionProvider provider) {
  State().position_provider = provider;
}
void SetDeveloperMode(bool on) {
  State().developer_mode = on;
}
void SetEditorJump(EditorJump jump) {
  State().editor_jump = jump;
}

bool AnyErrorReported() {
  return State().any_reported;
}
void RecordUnnumberedFailure(std::string text) {
  ReporterState& s = State();
  // An earlier numbered report stays the run's error.
  if (s.any_reported) return;
  s.any_reported = true;
  s.first = ReportedError{0, std::move(text)};
}

const ReportedError& FirstError() {
  return State().first;
}
const ScriptPosition& LastErrorPosition() {
  return State().last_position;
}

void ResetErrorReporting() {
  ReporterState& s = State();
  // Only the run's state is cleared; the texts, provider, developer mode and editor jump stay.
  s.dialog_shown = false;
  s.any_reported = false;
  s.first = {};
  s.last_position = {};
}

}  // namespace corvane::runtime
