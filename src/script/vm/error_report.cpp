/*
 * Builds and shows error reports for scripts and the system. Each report puts together an optional
 * position prefix (script name and line, from an installed provider) and the formatted error text.
 * It records the first report and stores `fatal` in the execution context's quit field. Only the
 * first report after a reset opens a dialog. Error texts are looked up in the built-in table
 * first, then in the list loaded by SetErrorTexts, then the fallback text. ResetErrorReporting
 * makes the dialog and the first-report record available again but keeps the texts, callbacks and
 * developer mode.
 */
#include "script/vm/error_report.h"

#include <map>

#include "base/diag.h"
#include "platform/platform.h"
#include "script/vm/execution_context.h"

namespace corvane::vm {
namespace {

// Process-wide state shared by Report and the setters. `texts` is searched front to back, so with
// a duplicated id the earlier entry wins.
struct ReporterState {
  std::vector<std::pair<ErrorId, std::string>> texts;
  ScriptPositionProvider position_provider = nullptr;
  EditorJump editor_jump = nullptr;
  bool developer_mode = false;
  // Stays true until ResetErrorReporting, so later reports still update `first` and
  // `last_position` but open no dialog.
  bool dialog_shown = false;
  bool any_reported = false;
  // Set once, by the first report after a reset; later reports leave it as it is.
  ReportedError first;
  ScriptPosition last_position;
};

ReporterState& State() {
  static ReporterState state;
  return state;
}

// Texts the runtime needs before or without the error-text file; they win over the file.
const std::map<ErrorId, std::string>& BuiltinTexts() {
  // Built once, on first use. Each text goes through Sjis, and adding an id a second time would
  // overwrite the first text.
  static const std::map<ErrorId, std::string> texts = [] {
    std::map<ErrorId, std::string> t;
    auto add = [&](ErrorId id, std::string_view utf8) { t[id] = Sjis(utf8); };
    add(100000,
        "This program uses the following open-source libraries:\n\n"
        "Ogg Vorbis: Copyright (c) 2002-2020 Xiph.org Foundation (BSD licence)\n"
        "libpng: Copyright (c) 1995-2023 The PNG Reference Library Authors (libpng licence)\n"
        "zlib: Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler (zlib licence)\n"
        "SDL2: Copyright (C) 1997-2023 Sam Lantinga (zlib licence)\n"
        "snappy: Copyright 2011 Google Inc. (BSD licence)\n"
        "libjpeg-turbo: Copyright (C) 2009-2023 D. R. Commander and others (IJG and BSD licences)\n"
        "libwebp: Copyright (c) 2010 Google Inc. (BSD licence)\n"
        "libtheora: Copyright (C) 2002-2009 Xiph.org Foundation (BSD licence)\n"
        "FreeType: Copyright (C) 1996-2023 David Turner, Robert Wilhelm, Werner Lemberg (FTL)");
    add(100010, "メモリ不足です。");
    add(104010, "[%s]ファイルを\n読み込めませんでした。");
    add(104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。");
    add(104060, "[%s]ファイルが\n存在しません。");
    add(104070, "[%s]ファイルの内容が正しくありません。\n\n%s");
    add(104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s");
    add(104110, "フォルダの数が多すぎます。");
    add(104111, "フォルダの階層が深すぎます。");
    add(104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]");
    add(104130, "パックファイルを同時に扱えるのは %d 個までです。");
    add(104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。");
    add(104150, "パックファイル内のファイル\n[%s]が\n重複しています。");
    add(106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。");
    add(900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。");
    // The expression evaluator's own limits.
    add(900031, "[内部エラー]\n\n式の計算スタックがあふれました。\n(1024 要素まで)");
    add(900032, "[内部エラー]\n\n一つの式で扱える文字列は 1023 個までです。");
    add(900033, "文字列が長すぎます。\n(4095 バイトまで)");
    add(900034, "配列の添字の入れ子が深すぎます。\n(128 段まで)");
    add(900035, "配列の添字が多すぎます。\n(8 個まで)");
    add(900036, "[内部エラー]\n\n式のバイトコードが壊れています。");
    add(901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。");
    add(900090, "[%s] is not available yet in this version of Corvane.");
    return t;
  }();
  return texts;
}

// The text for an id that neither the built-in table nor the loaded list has.
const std::string& FallbackText() {
  static const std::string text = Sjis(
      "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。");
  return text;
}

// Takes the script name (%s) and the line (%d) as its two arguments.
const std::string& PositionPrefix() {
  static const std::string text = Sjis("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n");
  return text;
}

// The prefix is formatted on its own so that a "%" in a script name or the error text cannot
// shift the caller's arguments.
void Report(ErrorId id, bool fatal, FormatArgs args, bool script_form) {
  ReporterState& s = State();
  // Reset at every report. A system report, or a provider that returns false, leaves the name
  // empty, which turns off the editor button below.
  s.last_position = ScriptPosition{"", 1};
  std::string text;
  ScriptPosition position;
  if (script_form && s.position_provider && s.position_provider(&position)) {
    text = SafeFormat(PositionPrefix(), {position.script_name, position.line});
    s.last_position = position;
  }
  Exec().quit = fatal;
  text += SafeFormat(ErrorTextFor(id), args, 2048);
  if (!s.any_reported) {
    s.any_reported = true;
    s.first = ReportedError{id, text};
  }
  // Only the first report since the last reset reaches the dialog.
  if (s.dialog_shown) return;
  s.dialog_shown = true;
  bool edit = s.developer_mode && !s.last_position.script_name.empty();
  auto answer = platform::Get().ShowErrorDialog("Corvane Debug Info.", text, edit);
  // The answer kEdit counts only when the button was offered, that is in developer mode with a
  // known script.
  if (answer == platform::ErrorDialogAnswer::kEdit && edit) {
    if (s.editor_jump) {
      s.editor_jump(s.last_position);
    } else {
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kInformation, "%s",
                  Sjis("The editor jump is not available in this build.").c_str());
    }
  }
}

}  // namespace

// Built-in texts win. For example, id 100010 returns the built-in text even if the loaded list
// also has 100010.
std::string ErrorTextFor(ErrorId id) {
  auto builtin = BuiltinTexts().find(id);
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

// Replaces the whole list; ids that are missing fall through to the fallback text.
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
const ReportedError& FirstError() {
  return State().first;
}
const ScriptPosition& LastErrorPosition() {
  return State().last_position;
}

// Leaves the texts, the provider, the editor jump and developer mode unchanged.
void ResetErrorReporting() {
  ReporterState& s = State();
  s.dialog_shown = false;
  s.any_reported = false;
  s.first = {};
  s.last_position = {};
}

}  // namespace corvane::vm
