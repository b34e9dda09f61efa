// Threads and the mutex for engine code, which includes no threading header of the system.
#pragma once
#include <memory>
#include <mutex>

namespace corvane::platform {

class Thread {
 public:
  using Body = void (*)(void* context);

  Thread();
  ~Thread();  // joins a thread that is still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body(context) on a new thread. False when the thread cannot be created.
  bool Start(Body body, void* context);
  // Waits until the thread has ended. Does nothing when none was started.
  void Join();
  bool Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Mutex {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// Gives the rest of the thread's time slice to others (a real yield, whatever the clock).
void YieldThread();

}  // namespace corvane::platform
