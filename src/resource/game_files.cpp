#include "resource/game_files.h"

#include <map>
#include <optional>

#include "base/dbcs.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/file_lookup.h"
#include "resource/game_names.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"

namespace corvane::resource {
namespace {

struct State {
  std::string folder;
  std::vector<std::string> extra_roots;  // host paths
  // Lower-cased UTF-8 entry name -> actual name, per host folder path.
  std::map<std::string, std::map<std::string, std::string>> listings;
};

State& S() {
  static State state;
  return state;
}

std::string LowerUtf8Ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const std::map<std::string, std::string>& Listing(const std::string& host_folder) {
  auto it = S().listings.find(host_folder);
  if (it != S().listings.end()) return it->second;
  std::map<std::string, std::string> entries;
  std::vector<platform::DirectoryEntry> list;
  if (platform::ListDirectory(host_folder, &list)) {
    for (const auto& e : list) entries.emplace(LowerUtf8Ascii(e.name), e.name);
  }
  return S().listings.emplace(host_folder, std::move(entries)).first->second;
}

// Calls visit(component) for each component of a game name ("\\" or "/" between them; empty
// components and "." are skipped). False when the name is absolute ("\\name", "C:name" would
// address the file system outside the game folder), climbs with "..", or visit refuses one.
template <typename Visit>
bool ForEachNameComponent(std::string_view name, Visit&& visit) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = FindSingleByte(name, '\\', start);
    size_t alt = FindSingleByte(name, '/', start);
    if (alt < slash) slash = alt;
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view component = name.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") return false;  // game names never leave the game folder
    if (!visit(component)) return false;
  }
  return true;
}

// The rest of name when it starts with host_folder as scripts see it ("\home\me\game\"), else
// nullopt.
std::optional<std::string_view> AfterFolder(std::string_view name, const std::string& host_folder) {
  if (host_folder.empty()) return std::nullopt;
  std::string prefix = ReplaceSingleByte(platform::Utf8ToCp932Lossy(host_folder), '/', '\\');
  if (prefix.empty() || prefix.back() != '\\') prefix.push_back('\\');
  if (name.size() < prefix.size()) return std::nullopt;
  std::string as_backslashes = ReplaceSingleByte(name.substr(0, prefix.size()), '/', '\\');
  if (!EqualsNoCase(as_backslashes, prefix)) return std::nullopt;
  return name.substr(prefix.size());
}

// A name split into the folder it lies in and the part below that folder.
struct RootedName {
  std::string root;  // host path
  std::string_view rest;
};

// Scripts build absolute names from the folders they read from system variables (the game
// folder, the save, user-data and documents folders), as they did on their original system.
// Such a name addresses a file below that folder (the longest that matches); any other name is
// relative to the game folder, and other absolute names stay refused by the component walk.
RootedName Rooted(std::string_view name) {
  RootedName best{S().folder.empty() ? "." : S().folder, name};
  size_t best_length = 0;
  auto consider = [&](const std::string& folder) {
    std::optional<std::string_view> rest = AfterFolder(name, folder);
    if (rest && folder.size() >= best_length) {
      best = {folder, *rest};
      best_length = folder.size();
    }
  };
  consider(S().folder);
  for (const std::string& folder : S().extra_roots) consider(folder);
  return best;
}

}  // namespace

void SetGameFolder(const std::string& folder) {
  S().folder = folder;
  S().listings.clear();
}

std::string_view WithoutGameFolderPrefix(std::string_view name) {
  return AfterFolder(name, S().folder).value_or(name);
}

void SetExtraRoots(std::vector<std::string> host_folders) {
  std::erase(host_folders, std::string());
  S().extra_roots = std::move(host_folders);
}

const std::string& GameFolder() {
  return S().folder;
}

void InvalidateFolderListings() {
  S().listings.clear();
}

std::string FindLooseFile(std::string_view name) {
  const RootedName rooted = Rooted(name);
  std::string path = rooted.root;
  const bool found = ForEachNameComponent(rooted.rest, [&](std::string_view component) {
    std::string utf8;
    if (!platform::Cp932ToUtf8(component, &utf8)) return false;
    const auto& listing = Listing(path);
    auto it = listing.find(LowerUtf8Ascii(utf8));
    if (it == listing.end()) return false;
    path = platform::JoinPath(path, it->second);
    return true;
  });
  return found ? path : "";
}

std::string HostPathInGameFolder(std::string_view name) {
  const RootedName rooted = Rooted(name);
  std::string path = rooted.root;
  bool listed = true;  // every component so far exists, so the next one can be matched
  bool named = false;  // the folder itself is never the target
  const bool valid = ForEachNameComponent(rooted.rest, [&](std::string_view component) {
    std::string utf8;
    if (!platform::Cp932ToUtf8(component, &utf8) || utf8.find(':') != std::string::npos) {
      return false;
    }
    if (listed) {
      const auto& listing = Listing(path);
      auto it = listing.find(LowerUtf8Ascii(utf8));
      if (it != listing.end()) {
        utf8 = it->second;
      } else {
        listed = false;
      }
    }
    path = platform::JoinPath(path, utf8);
    named = true;
    return true;
  });
  return valid && named ? path : "";
}

ReadOutcome ReadGameFile(std::string_view name, std::vector<uint8_t>* out) {
  FileRequest request;
  int found = FindFile(&request, name, false);
  if (found == -2) return ReadOutcome::kPackNotOpenable;
  if (found <= 0) return ReadOutcome::kNotFound;
  if (ReadFoundFile(&request, name) != 0) return ReadOutcome::kUnreadable;
  out->assign(request.data.get(), request.data.get() + request.size);
  return ReadOutcome::kOk;
}

bool ReadGameFileOrReport(std::string_view name, std::vector<uint8_t>* out) {
  switch (ReadGameFile(name, out)) {
    case ReadOutcome::kOk:
      return true;
    case ReadOutcome::kNotFound:
      runtime::ReportSystemError(104060, true, {name});
      return false;
    case ReadOutcome::kUnreadable:
      return false;  // the reader reported why
    case ReadOutcome::kPackNotOpenable:
      runtime::ReportSystemError(901040, true, {LastUnopenablePack()});
      return false;
  }
  return false;
}

}  // namespace corvane::resource
