#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace corvane::platform {

namespace fs = std::filesystem;

FileStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return FileStatus::kNotFound;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return FileStatus::kUnreadable;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool failed = std::ferror(f);
  std::fclose(f);
  return failed ? FileStatus::kUnreadable : FileStatus::kOk;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

bool AtomicFileWriter::Open(const std::string& path) {
  path_ = path;
  temp_ = path + ".tmp";
  ::unlink(temp_.c_str());
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  ok_ = fd_ >= 0;
  return ok_;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (ok_ && size > 0) {
    ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      break;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return ok_;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) return false;
  bool ok = ok_ && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    return false;
  }
  return true;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* out) {
  out->clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::error_code type_ec;
    const bool is_directory = entry.is_directory(type_ec);
    const bool is_regular = entry.is_regular_file(type_ec);
    out->push_back({entry.path().filename().string(), is_directory, is_regular});
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? AbsolutePath(path) : p.string();
}

bool ResolvePath(const std::string& path, std::string* resolved) {
  std::string absolute = AbsolutePath(path);
  char buffer[PATH_MAX];
  if (::realpath(absolute.c_str(), buffer) != nullptr) {
    *resolved = buffer;
    return true;
  }
  if (errno != ENOENT) return false;
  // A name that exists although realpath cannot follow it is a dangling link.
  struct stat st;
  if (::lstat(absolute.c_str(), &st) == 0) return false;
  const size_t slash = absolute.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  std::string parent;
  if (!ResolvePath(absolute.substr(0, slash), &parent)) return false;
  *resolved = JoinPath(parent, absolute.substr(slash + 1));
  return true;
}

bool CanCreateFilesIn(const std::string& folder) {
  // O_EXCL refuses any name that exists, links included, so nothing outside is ever touched; a
  // name that is taken is passed over for the next.
  std::string probe;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    probe = JoinPath(
        folder, ".corvane-write-test-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const char byte = 0;
  bool ok = ::write(fd, &byte, 1) == 1;
  ok = ::close(fd) == 0 && ok;
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace corvane::platform
