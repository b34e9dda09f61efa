#include "platform/files.h"

#include <unistd.h>

#include <cstdio>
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

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* out) {
  out->clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::error_code type_ec;
    out->push_back({entry.path().filename().string(), entry.is_directory(type_ec)});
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

}  // namespace corvane::platform
