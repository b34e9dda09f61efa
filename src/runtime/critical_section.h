// The one process-wide lock: it guards what the main thread shares with the sound thread and the
// game thread (sound queue and states, pause state and clock bases, dropped files, debug-log
// appends, thread state bytes).
#pragma once
#include "platform/thread.h"

namespace corvane::runtime {

platform::Mutex& CriticalSection();

}  // namespace corvane::runtime
