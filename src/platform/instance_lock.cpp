#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system.h"

namespace corvane::platform {
namespace {

std::atomic<bool> g_activation_enabled{false};
volatile std::sig_atomic_t g_activation_requested = 0;

void OnActivationSignal(int) {
  g_activation_requested = 1;
}

std::string ReadLink(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// True when path is a folder itself (not a link to one) that belongs to this user and whose
// mode allows others at most what `allowed` grants: only then can no other user plant links or
// folders under the lock names.
bool IsOwnFolder(const std::string& path, mode_t allowed) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 077 & ~allowed) == 0;
}

bool IsPrivateFolder(const std::string& path) {
  return IsOwnFolder(path, 0);
}

// Creates the folder private to the user when it is missing, and tells whether it is usable.
bool MakePrivateFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return IsPrivateFolder(path);
}

uint32_t Fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& path) {
  Release();
  if (path.empty()) return Result::kFailed;
  // A link planted under the name is never followed (it would truncate its target), and only a
  // regular file can be a lock.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Result::kFailed;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? Result::kHeldElsewhere : Result::kFailed;
  }
  fd_ = fd;
  if (ftruncate(fd_, 0) == 0 && g_activation_enabled) {
    std::string pid = std::to_string(getpid());
    if (pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
      // Without the id, other copies only end; the lock itself still holds.
    }
  }
  return Result::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // An empty file names no holder, so a later copy never signals a process id that was reused.
  if (ftruncate(fd_, 0) != 0) {
    // Nothing more to do: the lock still goes away with the descriptor.
  }
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

std::string LockFolder() {
  const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    // The session's runtime folder is the user's own; others may at most look into it.
    if (runtime.front() != '/') return "";
    mkdir(runtime.c_str(), 0700);
    if (!IsOwnFolder(runtime, 055)) return "";
    const std::string folder = runtime + "/corvane";
    return MakePrivateFolder(folder) ? folder : "";
  }
  // /tmp is shared: another user may have created the folder first, so it is checked, not
  // trusted.
  const std::string folder = "/tmp/corvane-" + std::to_string(getuid());
  return MakePrivateFolder(folder) ? folder : "";
}

std::string LockFilePath(std::string_view name) {
  const std::string folder = LockFolder();
  if (folder.empty()) return "";
  std::string file;
  for (char c : name) file.push_back(c == '/' || c == '\0' ? ':' : c);
  if (file.size() > 200) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", Fnv1a(name));
    file = file.substr(file.size() - 180) + "-" + hash;
  }
  return folder + "/" + file + ".lock";
}

void EnableActivationRequests() {
  struct sigaction action = {};
  action.sa_handler = OnActivationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
  g_activation_enabled = true;
}

bool RequestActivation(const std::string& lock_path) {
  if (lock_path.empty()) return false;
  int fd = open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[32] = {};
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;
  long pid = std::strtol(buffer, nullptr, 10);
  if (pid <= 0 || pid == getpid()) return false;
  // Signal only a copy of this program: any other process could end on the signal.
  if (ReadLink("/proc/" + std::to_string(pid) + "/exe") != ReadLink("/proc/self/exe")) return false;
  return kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

bool TakeActivationRequest() {
  if (!g_activation_requested) return false;
  g_activation_requested = 0;
  return true;
}

}  // namespace corvane::platform
