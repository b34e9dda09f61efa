/*
 * Reads files through a POSIX descriptor and provides a few plain file operations.
 * RandomAccessFile::Open accepts only regular files and records their size once. ReadAt then reads
 * any range with positioned reads, so no file position is shared between calls. The free functions
 * each do one operation and answer with a bool instead of throwing.
 */
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvane::platform {

namespace fs = std::filesystem;

RandomAccessFile::~RandomAccessFile() {
  Close();
}

bool RandomAccessFile::Open(const std::string& path) {
  // Reopening closes the previous descriptor first, so it is not leaked.
  Close();
  // O_NONBLOCK keeps a FIFO or a device under the name from blocking the open; anything that
  // is not a regular file is refused before it is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // The size is read once here; a file that grows or shrinks later still reports this value.
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void RandomAccessFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

size_t RandomAccessFile::ReadAt(uint64_t offset, void* dst, size_t size) const {
  if (fd_ < 0) return 0;
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(dst);
  while (done < size) {
    // pread takes the offset explicitly and leaves the descriptor's position alone, which is why
    // ReadAt can be const.
    ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    // A read interrupted by a signal is retried. Zero (end of file) or an error stops the loop,
    // and the bytes read so far are returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool RegularFileSize(const std::string& path, uint64_t* size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // The error_code overload reports failure through ec instead of throwing. Both the result and ec
  // must show success.
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  // A folder is refused before unlink is tried, so folders are left to RemoveEmptyDirectory.
  if (fs::is_directory(path, ec)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool RemoveEmptyDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose runs even after a short write, and its own failure (buffered data that cannot be
  // flushed) also makes the result false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace corvane::platform
