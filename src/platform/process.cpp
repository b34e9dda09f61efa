/*
 * Finds the running executable's own path and decides how a file or address is opened. An
 * executable regular file runs directly with its parameters split at spaces, and anything else is
 * handed to xdg-open, looked up along PATH. RunAndWait starts a program with posix_spawn, passes
 * on this process's environment, and blocks until the program exits. No shell ever parses an
 * argument.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace corvane::platform {
namespace {

// True only for a regular file this process may execute. S_ISREG rules out directories, which can
// also carry the execute bit.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Returns the first executable match, trying the PATH entries in order. For PATH "/bin::/usr/bin"
// it tries "/bin/x" and then "/usr/bin/x", and skips the empty entry. Returns "" when PATH is
// unset or nothing matches.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string list(path);
  size_t start = 0;
  // The <= lets the text after the last colon be tried as well. After that entry, start moves past
  // the end and the loop stops.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string folder = list.substr(start, colon - start);
    start = colon + 1;
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

// Splits at spaces with no quoting or escapes, and runs of spaces collapse. For example, "  -a  b
// " gives {"-a", "b"}.
std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < parameters.size()) {
    while (i < parameters.size() && parameters[i] == ' ') ++i;
    if (i >= parameters.size()) break;
    size_t end = parameters.find(' ', i);
    if (end == std::string::npos) end = parameters.size();
    out.push_back(parameters.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  // readlink does not add a terminator, so the string is built from the length it returns. One
  // byte of the buffer is kept back.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  return std::string(buffer.data(), static_cast<size_t>(n));
}

bool OpenCommandFor(const std::string& target, const std::string& parameters,
                    std::string* program, std::vector<std::string>* args) {
  args->clear();
  if (IsExecutableFile(target)) {
    *program = target;
    *args = SplitParameters(parameters);
    return true;
  }
  *program = FindOnPath("xdg-open");
  if (program->empty()) return false;
  args->push_back(target);
  return true;
}

bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  // Waits again when a signal interrupts the wait. The child's exit status is not reported: true
  // means only that it started.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

std::string AssociatedProgram(const std::string& path) {
  struct stat st;
  // Returns "" for a missing path or a directory, before any opener is considered.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "";
  if (IsExecutableFile(path)) return path;
  return FindOnPath("xdg-open");
}

}  // namespace corvane::platform
