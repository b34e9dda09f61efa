// Reading a game's source folder and writing its assembled game folder on disk.
#pragma once
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/project.h"

namespace corvane::assembler {

inline constexpr const char* kProjectFileName = "project.qvp";
inline constexpr const char* kGameSettingsFileName = "corvane.ini";

// Reads project.qvp (optional) and the .qvs sources of a folder, in the project's script order
// or sorted by name.
bool ReadSourceFolder(const std::string& folder, ProjectSettings* project,
                      std::vector<SourceFile>* sources, std::string* error);

// Assembles sources and writes game_dir/qvbin/ (and game_dir/corvane.ini when the title word is
// not the default one).
bool AssembleToFolder(const ProjectSettings& project, const std::vector<SourceFile>& sources,
                      const std::string& game_dir, std::string* error);

}  // namespace corvane::assembler
