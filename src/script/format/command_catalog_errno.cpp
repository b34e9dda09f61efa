// Texts of the C runtime's error numbers 0..36, in the numbering of the Windows C runtime the
// game's file commands report.
#include "script/format/command_catalog.h"

namespace corvane::script {

const std::array<const char*, 37>& ErrnoTextCatalog() {
  static const std::array<const char*, 37> texts = {
      "No error",                             // 0
      "Operation not permitted",              // 1 EPERM
      "No such file or directory",            // 2 ENOENT
      "No such process",                      // 3 ESRCH
      "Interrupted function call",            // 4 EINTR
      "Input/output error",                   // 5 EIO
      "No such device or address",            // 6 ENXIO
      "Arg list too long",                    // 7 E2BIG
      "Exec format error",                    // 8 ENOEXEC
      "Bad file descriptor",                  // 9 EBADF
      "No child processes",                   // 10 ECHILD
      "Resource temporarily unavailable",     // 11 EAGAIN
      "Not enough space",                     // 12 ENOMEM
      "Permission denied",                    // 13 EACCES
      "Bad address",                          // 14 EFAULT
      "Unknown error",                        // 15 (unused)
      "Device or resource busy",              // 16 EBUSY
      "File exists",                          // 17 EEXIST
      "Improper link",                        // 18 EXDEV
      "No such device",                       // 19 ENODEV
      "Not a directory",                      // 20 ENOTDIR
      "Is a directory",                       // 21 EISDIR
      "Invalid argument",                     // 22 EINVAL
      "Too many open files in system",        // 23 ENFILE
      "Too many open files",                  // 24 EMFILE
      "Inappropriate I/O control operation",  // 25 ENOTTY
      "Unknown error",                        // 26 (unused)
      "File too large",                       // 27 EFBIG
      "No space left on device",              // 28 ENOSPC
      "Invalid seek",                         // 29 ESPIPE
      "Read-only file system",                // 30 EROFS
      "Too many links",                       // 31 EMLINK
      "Broken pipe",                          // 32 EPIPE
      "Domain error",                         // 33 EDOM
      "Result too large",                     // 34 ERANGE
      "Unknown error",                        // 35 (unused)
      "Resource deadlock avoided",            // 36 EDEADLK
  };
  return texts;
}

}  // namespace corvane::script
