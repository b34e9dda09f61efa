// Where save files go. The mode comes from "qvsfs.dat" (engine settings): 0 the game's "save"
// folder, 1 the user's data folder, 2 the documents folder, 3 the documents folder's "My Games";
// modes 1..3 add the game's own part "<brand>_SaveData/<title>/save/" from the build words.
// A folder given on the command line (--save-dir) replaces all of them for a run.
#pragma once
#include <string>
#include <string_view>

namespace corvane::save {

struct SaveFolder {
  std::string host_path;    // UTF-8, absolute, ending in "/"
  std::string script_path;  // as scripts read it: code page 932, "\" separators, ending in "\"
  int mode = 0;
};

// The folder for a mode. brand and title are the build words (code page 932); game_folder,
// data_folder and documents_folder are host paths. Pure: creates nothing.
SaveFolder SaveFolderFor(int mode, std::string_view brand, std::string_view title,
                         const std::string& game_folder, const std::string& data_folder,
                         const std::string& documents_folder);

// Chooses the run's save folder: the override when it is not empty, else the folder of the
// mode, from the platform's user folders.
void ChooseSaveFolder(int mode, std::string_view brand, std::string_view title,
                      const std::string& game_folder, const std::string& override_folder);
const SaveFolder& CurrentSaveFolder();
void ResetSaveFolder();

}  // namespace corvane::save
