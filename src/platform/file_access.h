// Random access to files and the plain file operations the resource layer needs beyond reading a
// whole file: reading a range of a large file (packs are read one entry at a time), sizes,
// copying, deleting and removing empty folders. Paths are UTF-8 host paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::platform {

// A file opened for reading. Closed by the destructor; not copyable.
class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // False when the path cannot be opened or is not a regular file.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }
  // Reads up to size bytes at offset; returns the count read (short at the end of the file).
  size_t ReadAt(uint64_t offset, void* dst, size_t size) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Size of a regular file in bytes; false when it is missing or not a regular file.
bool RegularFileSize(const std::string& path, uint64_t* size);

// Copies a regular file over any existing destination. False on failure.
bool CopyFileReplacing(const std::string& from, const std::string& to);
// Deletes a file (not a folder). False on failure.
bool DeleteFile(const std::string& path);
// Removes a folder only when it is empty. False on failure.
bool RemoveEmptyDirectory(const std::string& path);
// Writes a whole file (plain write, for tools and tests that build files). False on failure.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

}  // namespace corvane::platform
