/*
 * Passes decoder errors to the runtime reporter with the file name, and shows the file-check
 * message box.
 */
#include "image/image_errors.h"

#include "runtime/diag.h"

namespace corvane::image {

void ReportFileError(runtime::ErrorId id, std::string_view name) {
  runtime::ReportSystemError(id, true, {name});
}

void ShowFileCheckError() {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
              "File Check Error.");
}

}  // namespace corvane::image
