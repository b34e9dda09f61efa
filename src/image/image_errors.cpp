#include "image/image_errors.h"

#include "base/diag.h"

namespace corvane::image {

void ReportFileError(vm::ErrorId id, std::string_view name) {
  vm::ReportSystemError(id, true, {name});
}

void ShowFileCheckError() {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
              "File Check Error.");
}

}  // namespace corvane::image
