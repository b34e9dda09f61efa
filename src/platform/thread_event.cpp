#include "platform/thread_event.h"

namespace corvane::platform {

void ThreadEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  // A manual-reset event releases every waiter; an auto-reset one lets a single wait through.
  if (manual_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void ThreadEvent::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void ThreadEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
  if (!manual_) set_ = false;
}

}  // namespace corvane::platform
