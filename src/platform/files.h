// Files and folders on disk. Paths here are UTF-8 paths of the host system ("/" separators);
// game-side names (code page 932, "\" separators, any letter case) are mapped to them by the
// resource layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

enum class FileStatus { kOk, kNotFound, kUnreadable };

FileStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* out);
// The first max_bytes bytes of a regular file (all of a shorter one); the C library's error
// number of a failed read in *error when asked for.
FileStatus ReadFilePrefix(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out,
                          int* error = nullptr);

// Writes to a fresh temporary file beside the target (never through a link planted there),
// flushes it to the disk, renames it over the target and flushes the folder, so a crash, a
// power cut or a full disk never leaves a half-written file: the target holds either its old
// or its new content. False on failure; the temporary file is then gone and the target
// untouched.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
// The same, giving the C library's error number of the step that failed (0 on success).
int WriteFileAtomicErrno(const std::string& path, const void* data, size_t size);

// The steps of an atomic write, for tests that make one of them fail.
enum class AtomicWriteStep { kCreateTemporary, kWrite, kFlush, kClose, kRename, kFlushFolder };
// Called before each step; a non-zero result makes the step fail with that error number.
// nullptr (the default) injects nothing.
using AtomicWriteFault = int (*)(AtomicWriteStep step);
void SetAtomicWriteFault(AtomicWriteFault fault);

// The same for a file written piece by piece: the pieces go to a temporary file beside the
// target, and Commit renames it over the target. Without Commit the temporary file is removed.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(const std::string& path);
  bool Write(const void* data, size_t size);
  bool Commit();
  // The error number of the first step that failed (0 while none did).
  int error() const { return error_; }

 private:
  bool Fail(int error);

  std::string path_, temp_;
  int fd_ = -1;
  bool ok_ = false;
  int error_ = 0;
};

struct DirectoryEntry {
  std::string name;              // UTF-8
  bool is_directory = false;     // a folder, or a link to one
  bool is_regular_file = false;  // a regular file, or a link to one (never a FIFO or a device)
};
// False when the folder cannot be listed.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* out);

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool CreateDirectories(const std::string& path);
std::string JoinPath(std::string_view folder, std::string_view name);
std::string AbsolutePath(const std::string& path);
// The absolute path with every symbolic link resolved (as far as the path exists), so that two
// names of one folder give the same text; the absolute path when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// The absolute path with every symbolic link, "." and ".." resolved, also for a path whose last
// components do not exist yet (they are appended as written). False when it cannot be resolved,
// for instance through a dangling link, which could otherwise create a file wherever it points.
bool ResolvePath(const std::string& path, std::string* resolved);

// Tells whether files can be created in a folder: creates a fresh file there exclusively,
// without following a link planted under its name, writes one byte and removes it again.
bool CanCreateFilesIn(const std::string& folder);

}  // namespace corvane::platform
