#include "platform/headless/headless_platform.h"

#include <cstdio>

#include "platform/encoding.h"

namespace corvane::platform {
namespace {

void Print(std::string_view caption, std::string_view text) {
  std::string c = Cp932ToUtf8Lossy(caption), t = Cp932ToUtf8Lossy(text);
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
}

}  // namespace

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(std::string_view caption, std::string_view text,
                                                  MessageBoxKind kind, MessageBoxIcon) {
  dialogs_.push_back(std::string(caption) + "\n" + std::string(text));
  if (!settings_.quiet) Print(caption, text);
  switch (kind) {
    case MessageBoxKind::kOk:
      return MessageBoxAnswer::kOk;
    case MessageBoxKind::kOkCancel:
      return settings_.positive_answers ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
    case MessageBoxKind::kYesNo:
      return settings_.positive_answers ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
  }
  return MessageBoxAnswer::kCancel;
}

ErrorDialogAnswer HeadlessPlatform::ShowErrorDialog(std::string_view title, std::string_view text,
                                                    bool edit_enabled) {
  dialogs_.push_back(std::string(title) + "\n" + std::string(text));
  if (!settings_.quiet) Print(title, text);
  return edit_enabled && settings_.positive_answers ? ErrorDialogAnswer::kEdit
                                                    : ErrorDialogAnswer::kExit;
}

}  // namespace corvane::platform
