/*
 * Answers questions about the host: the processor count, the executable's folder, environment
 * values, warnings on stderr and per-user folders found the XDG way. Each folder comes first from
 * an absolute environment value, then from user-dirs.dirs for documents and pictures, and last
 * from a fixed path below the home folder.
 */
#include "platform/system.h"

#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace corvane::platform {
namespace {

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// An absolute path from the environment, else the fallback below the home folder. Relative
// values are ignored, as the XDG conventions ask.
std::string XdgFolder(std::string_view variable, std::string_view home_relative) {
  std::string value = EnvironmentValue(variable);
  if (!value.empty() && value.front() == '/') return value;
  return HomeFolder() + "/" + std::string(home_relative);
}

// Reads a folder such as XDG_DOCUMENTS_DIR="$HOME/..." from user-dirs.dirs; "" when absent.
std::string FolderFromUserDirs(const std::string& key) {
  std::ifstream in(UserConfigFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // Lines that do not start with the key are skipped, and a missing file reads as no lines, so
    // the result is empty.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // For example XDG_DOCUMENTS_DIR="$HOME/Docs" loses its quotes and becomes HomeFolder() +
    // "/Docs"; a value still relative after this is skipped and later lines are tried.
    if (value.compare(0, 5, "$HOME") == 0) value = HomeFolder() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return "";
}

}  // namespace

int ProcessorCount() {
  cpu_set_t set;
  // The affinity mask counts only the processors this process may run on, which can be fewer than
  // the machine has.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string ExecutableFolder() {
  std::string path = ExecutablePath();
  size_t slash = path.rfind('/');
  // "/usr/bin/game" gives "/usr/bin", "/game" gives "/" rather than an empty string, and a path
  // without a slash gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string EnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

void WriteWarning(std::string_view text) {
  // %.*s prints exactly text.size() bytes, since a string_view need not end in a null byte.
  std::fprintf(stderr, "corvane: %.*s\n", static_cast<int>(text.size()), text.data());
}

std::string UserRuntimeFolder() {
  std::string value = EnvironmentValue("XDG_RUNTIME_DIR");
  if (!value.empty() && value.front() == '/') return value;
  // The fallback carries the user id so that different users do not share one folder.
  return "/tmp/corvane-" + std::to_string(getuid());
}

std::string UserDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}
std::string UserConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDocumentsFolder() {
  std::string documents = FolderFromUserDirs("XDG_DOCUMENTS_DIR=");
  return documents.empty() ? HomeFolder() + "/Documents" : documents;
}

std::string UserPicturesFolder() {
  std::string pictures = FolderFromUserDirs("XDG_PICTURES_DIR=");
  return pictures.empty() ? HomeFolder() + "/Pictures" : pictures;
}

}  // namespace corvane::platform
