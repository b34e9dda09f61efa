/*
 * Reads and writes files and folders on the host. Reads refuse anything that is not a regular
 * file. Writes go through AtomicFileWriter, which runs its steps in a fixed order: Open creates an
 * exclusive temporary file beside the target, Write fills it, and Commit flushes, closes, renames
 * it over the target and flushes the folder. Before each step, an optional process-wide hook in
 * g_fault can make that step fail with a chosen error number. Path helpers join, normalise and
 * resolve paths, including paths whose last parts do not exist yet.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // A missing path, a folder or a FIFO all count as not found before anything is opened.
  if (!fs::is_regular_file(path, ec)) return FileStatus::kNotFound;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return FileStatus::kUnreadable;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  // fread returns 0 both at end of file and on error, so ferror is what tells the two apart.
  bool failed = std::ferror(f);
  std::fclose(f);
  return failed ? FileStatus::kUnreadable : FileStatus::kOk;
}

namespace {

// Shared by every writer in the process; nullptr injects nothing.
AtomicWriteFault g_fault = nullptr;

// The injected error of a step, or 0.
int Injected(AtomicWriteStep step) {
  return g_fault ? g_fault(step) : 0;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside path that did not exist before: O_EXCL refuses any name that is
// taken (links included), so a name planted there is passed over, never written through.
int CreateTemporaryBeside(const std::string& path, std::string* temp, int* error) {
  // The counter is static, so later temporaries in the same process get new names even after a
  // failed attempt.
  static unsigned counter = 0;
  // At most 64 names are tried; an error other than "name taken" stops the loop at once.
  for (int attempt = 0; attempt < 64; ++attempt) {
    *temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd =
        ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  *error = errno != 0 ? errno : EEXIST;
  return -1;
}

// Makes the rename itself durable: without it a power cut may bring back the old name.
int FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // Some file systems cannot flush a folder; the rename has then been done all the same.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
  ::close(fd);
  return error;
}

}  // namespace

FileStatus ReadFilePrefix(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out,
                          int* error) {
  out->clear();
  if (error) *error = 0;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return FileStatus::kNotFound;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = errno;
    return FileStatus::kUnreadable;
  }
  uint8_t buf[65536];
  while (out->size() < max_bytes) {
    // With max_bytes 100000 the reads ask for 65536 and then 34464; a shorter read means end of
    // file or error and ends the loop.
    const size_t want = std::min(sizeof buf, max_bytes - out->size());
    const size_t n = std::fread(buf, 1, want, f);
    out->insert(out->end(), buf, buf + n);
    if (n < want) break;
  }
  const bool failed = std::ferror(f);
  // EIO stands in when the failed read left errno at 0.
  if (failed && error) *error = errno != 0 ? errno : EIO;
  std::fclose(f);
  return failed ? FileStatus::kUnreadable : FileStatus::kOk;
}

void SetAtomicWriteFault(AtomicWriteFault fault) {
  g_fault = fault;
}

int WriteFileAtomicErrno(const std::string& path, const void* data, size_t size) {
  AtomicFileWriter writer;
  if (!writer.Open(path) || !writer.Write(data, size) || !writer.Commit()) {
    // EIO covers a false return that recorded no error number.
    return writer.error() != 0 ? writer.error() : EIO;
  }
  return 0;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  return WriteFileAtomicErrno(path, data, size) == 0;
}

AtomicFileWriter::~AtomicFileWriter() {
  // A descriptor still open means Commit was never reached, so the temporary file is removed and
  // the target keeps its old content.
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

bool AtomicFileWriter::Fail(int error) {
  // Only the first error number is kept; later failures only clear ok_.
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  ok_ = false;
  return false;
}

bool AtomicFileWriter::Open(const std::string& path) {
  path_ = path;
  error_ = 0;
  // An injected failure here fails before any file exists, so fd_ stays -1 and the destructor does
  // nothing.
  if (int injected = Injected(AtomicWriteStep::kCreateTemporary)) return Fail(injected);
  int error = 0;
  fd_ = CreateTemporaryBeside(path, &temp_, &error);
  if (fd_ < 0) return Fail(error);
  // ok_ becomes true only once the temporary file exists; Write refuses to run until then.
  ok_ = true;
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (!ok_) return false;
  if (int injected = Injected(AtomicWriteStep::kWrite)) return Fail(injected);
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 bytes would loop forever, so it is reported as a full disk (ENOSPC).
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) return false;
  // After a failed Write, ok_ is false: flushing and renaming are skipped, but the descriptor is
  // still closed and the temporary file removed.
  if (ok_) {
    if (int injected = Injected(AtomicWriteStep::kFlush)) {
      Fail(injected);
    } else if (::fsync(fd_) != 0) {
      Fail(errno);
    }
  }
  // An injected close failure still closes the real descriptor, so it is not leaked.
  if (int injected = ok_ ? Injected(AtomicWriteStep::kClose) : 0) {
    ::close(fd_);
    Fail(injected);
  } else if (::close(fd_) != 0 && ok_) {
    Fail(errno);
  }
  // Reset before the rename, so the destructor neither closes nor unlinks again.
  fd_ = -1;
  if (ok_) {
    if (int injected = Injected(AtomicWriteStep::kRename)) {
      Fail(injected);
    } else if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      Fail(errno);
    }
  }
  if (!ok_) {
    ::unlink(temp_.c_str());
    return false;
  }
  // The new content is in place; a folder that cannot be flushed is still reported, so that a
  // caller can tell the player the save may not survive a power cut.
  int folder_error = Injected(AtomicWriteStep::kFlushFolder);
  if (folder_error == 0) folder_error = FlushFolder(FolderOfPath(path_));
  // The result is false here although the new content is already in place and no temporary file is
  // left.
  if (folder_error != 0) return Fail(folder_error);
  return true;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* out) {
  out->clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::error_code type_ec;
    // An entry whose type cannot be read is still listed, with the flag that failed left false.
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
  // Success is judged by whether the folder exists afterwards, so a folder that already existed
  // counts as success.
  return fs::is_directory(path, ec);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // ("a", "b") and ("a/", "b") both give "a/b"; ("", "b") gives "b".
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // lexically_normal folds "." and ".." as text, without touching the disk: "/x/./y/../z" becomes
  // "/x/z".
  return ec ? path : p.lexically_normal().string();
}

std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  // weakly_canonical resolves links in the leading part that exists and appends the rest
  // normalised.
  return ec ? AbsolutePath(path) : p.string();
}

bool ResolvePath(const std::string& path, std::string* resolved) {
  std::string absolute = AbsolutePath(path);
  char buffer[PATH_MAX];
  if (::realpath(absolute.c_str(), buffer) != nullptr) {
    *resolved = buffer;
    return true;
  }
  // Other errors, such as a denied permission or a link loop, make the path unresolvable.
  if (errno != ENOENT) return false;
  // A name that exists although realpath cannot follow it is a dangling link.
  struct stat st;
  // realpath reported ENOENT, but lstat still finds the name, so the name is a link pointing
  // nowhere.
  if (::lstat(absolute.c_str(), &st) == 0) return false;
  const size_t slash = absolute.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  std::string parent;
  // The parent is resolved recursively, one component at a time, and the last component is
  // appended as written: with "/a/b" linking to "/c", "/a/b/new" gives "/c/new".
  if (!ResolvePath(absolute.substr(0, slash), &parent)) return false;
  *resolved = JoinPath(parent, absolute.substr(slash + 1));
  return true;
}

bool CanCreateFilesIn(const std::string& folder) {
  // O_EXCL refuses any name that exists, links included, so nothing outside is ever touched; a
  // name that is taken is passed over for the next.
  std::string probe;
  int fd = -1;
  // At most 8 probe names are tried; a taken name moves on to the next attempt number.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    probe = JoinPath(
        folder, ".corvane-write-test-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const char byte = 0;
  // Writing one byte checks free space as well as permission, and a failed close also counts.
  bool ok = ::write(fd, &byte, 1) == 1;
  ok = ::close(fd) == 0 && ok;
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace corvane::platform
