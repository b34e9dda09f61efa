/*
 * Runs the virtual clock's handshake with one paced thread, all under one mutex and condition
 * variable: paced_due_ marks where sleepers must stop, and paced_running_ tells whether that
 * thread is working. WaitPaced clears it to hand control back; Sleep and RunPacedNow set it to
 * release the thread, then wait until it is cleared again.
 */
#include "platform/headless/virtual_clock.h"

namespace corvane::platform {

void VirtualClock::Set(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.store(ms);
}

void VirtualClock::Sleep(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = now_.load() + ms;
  // The paced thread itself never waits for its own pass.
  if (!paced_ || std::this_thread::get_id() == paced_id_) {
    if (now_.load() < target) now_.store(target);
    return;
  }
  for (;;) {
    changed_.wait(lock, [this] { return !paced_ || !paced_running_; });
    // Breaks only when the due time lies beyond target; a due time equal to target still gets its
    // pass first, so the paced thread works before the sleeper wakes at that same time.
    if (!paced_ || paced_due_ > target) break;
    // Stop at the paced thread's due time and let it work; it reports back by waiting again.
    if (now_.load() < paced_due_) now_.store(paced_due_);
    paced_running_ = true;
    changed_.notify_all();
  }
  if (now_.load() < target) now_.store(target);
}

void VirtualClock::BeginPaced() {
  std::lock_guard<std::mutex> lock(mutex_);
  paced_ = true;
  paced_running_ = true;
  paced_due_ = now_.load();
  paced_id_ = std::thread::id();
}

void VirtualClock::WaitPaced(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  paced_id_ = std::this_thread::get_id();
  paced_ = true;
  paced_due_ = now_.load() + ms;
  paced_running_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return paced_running_; });
}

void VirtualClock::RunPacedNow() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The paced thread calling this would wait for itself forever, so it returns at once.
  if (std::this_thread::get_id() == paced_id_) return;
  changed_.wait(lock, [this] { return !paced_ || !paced_running_; });
  if (!paced_) return;
  paced_due_ = now_.load();
  paced_running_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !paced_ || !paced_running_; });
}

void VirtualClock::EndPaced() {
  std::lock_guard<std::mutex> lock(mutex_);
  paced_ = false;
  paced_running_ = false;
  paced_id_ = std::thread::id();
  changed_.notify_all();
}

}  // namespace corvane::platform
