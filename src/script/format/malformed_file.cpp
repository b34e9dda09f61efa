/*
 * Reports a malformed compiled file as error 104070, with its name and the detail.
 */
#include "script/format/malformed_file.h"

namespace corvane::script {

void ReportMalformedFile(std::string_view file_name, std::string_view detail) {
  runtime::ReportSystemError(kMalformedFileError, true, {file_name, detail});
}

}  // namespace corvane::script
