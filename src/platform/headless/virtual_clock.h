// The headless backend's clock: virtual milliseconds that advance only when a thread sleeps.
// One thread (the sound thread) may take part as a paced thread: it waits for set times, and
// the clock never runs past such a time until that thread has done its work and waits again.
// With every sleeper advancing the clock through here, a run with a sound thread gives the same
// times, in the same order, every time.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corvane::platform {

class VirtualClock {
 public:
  uint32_t Now32() const { return static_cast<uint32_t>(now_.load()); }
  uint64_t Now64() const { return now_.load(); }
  // Sets the clock (tests); a paced thread's next time stays as it was.
  void Set(uint32_t ms);

  // Advances the clock by ms. A due time of the paced thread on the way is reached first, and
  // the sleep waits there until the paced thread has made its pass.
  void Sleep(uint32_t ms);

  // Called before the paced thread starts: until its first WaitPaced the clock stands still for
  // other sleepers, so the thread's start-up takes no virtual time whatever the real time.
  void BeginPaced();
  // The paced thread waits until the clock has advanced by ms.
  void WaitPaced(uint32_t ms);
  // The paced thread leaves; the clock runs freely again.
  void EndPaced();

  // Makes the paced thread's next pass happen now, at the present time, and returns once it is
  // made (at once when no paced thread takes part). A thread that waits for the paced thread's
  // work uses it instead of sleeping, so that waiting takes no virtual time.
  void RunPacedNow();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<uint64_t> now_{0};
  bool paced_ = false;          // a paced thread takes part
  bool paced_running_ = false;  // it is working (not waiting)
  uint64_t paced_due_ = 0;
  std::thread::id paced_id_;
};

}  // namespace corvane::platform
