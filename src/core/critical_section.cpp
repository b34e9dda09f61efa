/*
 * Returns one process-wide mutex, built on the first call and kept until exit.
 */
#include "core/critical_section.h"

namespace corvane::core {

platform::Mutex& CriticalSection() {
  static platform::Mutex mutex;
  return mutex;
}

}  // namespace corvane::core
