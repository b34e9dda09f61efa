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

// Writes to a temporary file beside the target, flushes it and renames it over the target, so a
// crash or a full disk never leaves a half-written file. False on failure.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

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

 private:
  std::string path_, temp_;
  int fd_ = -1;
  bool ok_ = false;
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
