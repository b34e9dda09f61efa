/*
 * Reports kMalformedFileError as a system error with the file name and detail as arguments.
 */
#include "script/files/malformed_file.h"

namespace corvane::script {

void ReportMalformedFile(std::string_view file_name, std::string_view detail) {
  vm::ReportSystemError(kMalformedFileError, true, {file_name, detail});
}

}  // namespace corvane::script
