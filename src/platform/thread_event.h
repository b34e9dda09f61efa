// A signal one thread sets and another waits for, in the two kinds the render workers need:
// auto-reset (a wait takes the signal, so one Set wakes one wait) and manual-reset (the signal
// stays until Clear, so a late wait cannot miss it).
#pragma once
#include <condition_variable>
#include <mutex>

namespace corvane::platform {

class ThreadEvent {
 public:
  enum class Reset { kAuto, kManual };

  ThreadEvent(Reset reset, bool initially_set)
      : manual_(reset == Reset::kManual), set_(initially_set) {}
  ThreadEvent(const ThreadEvent&) = delete;
  ThreadEvent& operator=(const ThreadEvent&) = delete;

  void Set();
  void Clear();
  // Blocks until the event is set; an auto-reset event is cleared again on the way out.
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manual_;
  bool set_;
};

}  // namespace corvane::platform
