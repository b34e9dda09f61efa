#include "resource/game_files.h"

#include <map>

#include "base/dbcs.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "script/vm/error_report.h"

namespace corvane::resource {
namespace {

struct State {
  std::string folder;
  // Lower-cased UTF-8 entry name -> actual name, per host folder path.
  std::map<std::string, std::map<std::string, std::string>> listings;
  std::map<std::string, std::vector<uint8_t>> test_files;  // key: normalised game name
};

State& S() {
  static State state;
  return state;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Game names compare without case (ASCII letters) and with "/" taken as "\".
std::string NormaliseGameName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t len = CharLengthAt(name, i);
    if (len == 1) {
      char c = name[i];
      if (c == '/') c = '\\';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      out.push_back(c);
    } else {
      out.append(name.substr(i, 2));
    }
    i += len;
  }
  return out;
}

const std::map<std::string, std::string>& Listing(const std::string& host_folder) {
  auto it = S().listings.find(host_folder);
  if (it != S().listings.end()) return it->second;
  std::map<std::string, std::string> entries;
  std::vector<platform::DirectoryEntry> list;
  if (platform::ListDirectory(host_folder, &list)) {
    for (const auto& e : list) entries.emplace(LowerAscii(e.name), e.name);
  }
  return S().listings.emplace(host_folder, std::move(entries)).first->second;
}

}  // namespace

void SetGameFolder(const std::string& folder) {
  S().folder = folder;
  S().listings.clear();
}

const std::string& GameFolder() { return S().folder; }

std::string FindLooseFile(std::string_view name) {
  std::string path = S().folder.empty() ? "." : S().folder;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = FindSingleByte(name, '\\', start);
    size_t alt = FindSingleByte(name, '/', start);
    if (alt < slash) slash = alt;
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view component = name.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") return "";  // game names never leave the game folder
    std::string utf8;
    if (!platform::Cp932ToUtf8(component, &utf8)) return "";
    const auto& listing = Listing(path);
    auto it = listing.find(LowerAscii(utf8));
    if (it == listing.end()) return "";
    path = platform::JoinPath(path, it->second);
  }
  return path;
}

ReadOutcome ReadGameFile(std::string_view name, std::vector<uint8_t>* out) {
  auto test = S().test_files.find(NormaliseGameName(name));
  if (test != S().test_files.end()) {
    *out = test->second;
    return ReadOutcome::kOk;
  }
  std::string path = FindLooseFile(name);
  if (path.empty() || !platform::IsRegularFile(path)) return ReadOutcome::kNotFound;
  switch (platform::ReadWholeFile(path, out)) {
    case platform::FileStatus::kOk:
      return ReadOutcome::kOk;
    case platform::FileStatus::kNotFound:
      return ReadOutcome::kNotFound;
    case platform::FileStatus::kUnreadable:
      return ReadOutcome::kUnreadable;
  }
  return ReadOutcome::kUnreadable;
}

bool ReadGameFileOrReport(std::string_view name, std::vector<uint8_t>* out) {
  switch (ReadGameFile(name, out)) {
    case ReadOutcome::kOk:
      return true;
    case ReadOutcome::kNotFound:
      vm::ReportSystemError(104060, true, {name});
      return false;
    case ReadOutcome::kUnreadable:
      vm::ReportSystemError(104010, true, {name});
      return false;
    case ReadOutcome::kPackNotOpenable:
      vm::ReportSystemError(901040, true, {name});
      return false;
  }
  return false;
}

void AddTestFile(std::string_view name, std::vector<uint8_t> data) {
  S().test_files[NormaliseGameName(name)] = std::move(data);
}

void ClearTestFiles() { S().test_files.clear(); }

}  // namespace corvane::resource
