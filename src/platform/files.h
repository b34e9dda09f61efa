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

struct DirectoryEntry {
  std::string name;  // UTF-8
  bool is_directory = false;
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

}  // namespace corvane::platform
