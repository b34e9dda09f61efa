/*
 * Keeps std::thread behind a private Impl pointer, so the header names no system threading header;
 * destruction joins.
 */
#include "platform/thread.h"

#include <system_error>
#include <thread>

namespace corvane::platform {

struct Thread::Impl {
  std::thread thread;
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
  Join();
}

bool Thread::Start(Body body, void* context) {
  // Refuses a second body until the first thread was joined.
  if (impl_->thread.joinable()) return false;
  try {
    impl_->thread = std::thread([body, context] { body(context); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Thread::Join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool Thread::Running() const {
  return impl_->thread.joinable();
}

void YieldThread() {
  std::this_thread::yield();
}

}  // namespace corvane::platform
