/*
 * Turns a mode number and the build words into the run's save folder, in two forms: a UTF-8 host
 * path ending in "/" and the code page 932 form scripts read, with "\" separators and a trailing
 * "\". SaveFolderFor computes a folder without touching any shared state. ChooseSaveFolder stores
 * either that result or the override in the file's one SaveFolder. CurrentSaveFolder hands that
 * object out by reference, and ResetSaveFolder returns it to its defaults: mode 0 and empty paths.
 */
#include "save/save_folder.h"

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/system.h"

namespace corvane::save {
namespace {

// The run's folder, shared by every function below; its paths stay empty until ChooseSaveFolder
// runs.
SaveFolder g_folder;

std::string WithTrailingSlash(std::string path) {
  // An empty path becomes "/" here.
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

// A build word as one folder name: a "/" in it would make it several, and "." or ".." would
// step out of the folder it belongs in.
std::string FolderNameOf(std::string_view cp932_word) {
  std::string name = platform::Cp932ToUtf8Lossy(cp932_word);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // Prefixing "_" turns "" into "_", "." into "_." and ".." into "_..", and none of these names
  // the current or parent folder.
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

std::string ScriptFormOf(const std::string& host_path) {
  std::string path = platform::Utf8ToCp932Lossy(host_path);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  return path;
}

}  // namespace

SaveFolder SaveFolderFor(int mode, std::string_view brand, std::string_view title,
                         const std::string& game_folder, const std::string& data_folder,
                         const std::string& documents_folder) {
  SaveFolder folder;
  // Modes outside 0..3, such as -1 or 4, fall back to mode 0.
  folder.mode = mode >= 0 && mode <= 3 ? mode : 0;
  if (folder.mode == 0) {
    folder.host_path = WithTrailingSlash(platform::JoinPath(game_folder, "save"));
    // Relative to the game folder, which stands where the program's folder stands.
    folder.script_path = "save\\";
    return folder;
  }
  std::string base = folder.mode == 1 ? data_folder : documents_folder;
  if (folder.mode == 3) base = platform::JoinPath(base, "My Games");
  // For brand "B" and title "T" this gives "B_SaveData/T/save" under base.
  const std::string game_part = FolderNameOf(brand) + "_SaveData/" + FolderNameOf(title) + "/save";
  folder.host_path = WithTrailingSlash(platform::JoinPath(base, game_part));
  folder.script_path = ScriptFormOf(folder.host_path);
  return folder;
}

void ChooseSaveFolder(int mode, std::string_view brand, std::string_view title,
                      const std::string& game_folder, const std::string& override_folder) {
  if (!override_folder.empty()) {
    // The override keeps the mode number but ignores brand and title entirely.
    g_folder.mode = mode >= 0 && mode <= 3 ? mode : 0;
    g_folder.host_path = WithTrailingSlash(platform::AbsolutePath(override_folder));
    g_folder.script_path = ScriptFormOf(g_folder.host_path);
    return;
  }
  g_folder = SaveFolderFor(mode, brand, title, platform::AbsolutePath(game_folder),
                           platform::UserDataFolder(), platform::UserDocumentsFolder());
}

const SaveFolder& CurrentSaveFolder() {
  return g_folder;
}

void ResetSaveFolder() {
  g_folder = SaveFolder{};
}

}  // namespace corvane::save
