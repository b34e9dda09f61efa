// Single-instance guards: lock files under the user's runtime folder. A lock is an advisory
// lock (flock) on the file, so it goes away with its process however that process ends.
#pragma once
#include <string>
#include <string_view>

namespace corvane::platform {

class InstanceLock {
 public:
  enum class Result { kAcquired, kHeldElsewhere, kFailed };

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock without waiting. kFailed for an empty path, a link or anything but a regular
  // file under the name. When activation requests are enabled, the holder's process
  // id is written into the file so that another copy can ask it to come to the front.
  Result Acquire(const std::string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The folder of the lock files: "$XDG_RUNTIME_DIR/corvane", or "/tmp/corvane-<uid>" without
// XDG_RUNTIME_DIR. It is created with mode 0700 and used only when it is a real folder (not a
// link) of this user that no one else may enter, inside an $XDG_RUNTIME_DIR of this user that
// no one else may write to; "" when there is no such folder.
std::string LockFolder();

// The lock file for a name: "<lock folder>/<name>.lock", or "" when there is no usable lock
// folder. Characters that cannot stand in a file name are replaced, and a name too long for one
// is shortened with a hash of the whole.
std::string LockFilePath(std::string_view name);

// Lets other copies ask this process to bring its main window to the front: each request becomes
// an EventType::kActivateRequest event of the pump. Call before taking a lock that others may
// find held.
void EnableActivationRequests();
// Asks the process holding the lock at lock_path to come to the front. False when no holder that
// accepts requests is known.
bool RequestActivation(const std::string& lock_path);
// True once per request received since the last call (the backends' pumps ask).
bool TakeActivationRequest();

}  // namespace corvane::platform
