/*
 * Hands out one function-local static mutex, built on first use and shared process-wide.
 */
#include "runtime/critical_section.h"

namespace corvane::runtime {

platform::Mutex& CriticalSection() {
  static platform::Mutex mutex;
  return mutex;
}

}  // namespace corvane::runtime
