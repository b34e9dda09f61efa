/*
 * Turns test script text, or a source folder, into a runnable game folder through the assembler,
 * and FreshGameDir gives each test an empty output folder under the build tree. Both assembling
 * functions return false with the assembler's message in *error.
 */
#include "support/assemble.h"

#include <filesystem>

#include "asm/game_folder.h"
#include "asm/project.h"

namespace corvane::testing {

namespace fs = std::filesystem;

bool AssembleScripts(const std::vector<std::pair<std::string, std::string>>& scripts,
                     const std::string& project_text, const std::string& out_game_dir,
                     std::string* error) {
  assembler::ProjectSettings project;
  // The default title is set before the project text is parsed into the same settings object.
  project.title = "test";
  if (!assembler::ParseProjectFile(project_text, assembler::kProjectFileName, &project, error)) {
    return false;
  }
  std::vector<assembler::SourceFile> sources;
  // The order of the scripts in the vector becomes the order of the sources passed to
  // AssembleToFolder.
  for (const auto& [name, text] : scripts) sources.push_back({name, text});
  return assembler::AssembleToFolder(project, sources, out_game_dir, error);
}

bool AssembleProject(const std::string& source, const std::string& out_game_dir,
                     std::string* error) {
  std::error_code ec;
  // Text with a newline, or empty text, is always treated as a script. Otherwise the source counts
  // as a folder only if it exists as a directory, and ec keeps a failed check from throwing.
  bool is_folder =
      source.find('\n') == std::string::npos && !source.empty() && fs::is_directory(source, ec);
  if (!is_folder) return AssembleScripts({{"main.qvs", source}}, "", out_game_dir, error);
  assembler::ProjectSettings project;
  std::vector<assembler::SourceFile> sources;
  if (!assembler::ReadSourceFolder(source, &project, &sources, error)) return false;
  return assembler::AssembleToFolder(project, sources, out_game_dir, error);
}

std::string FreshGameDir(const std::string& name) {
  // The path is built from the CORVANE_BINARY_DIR macro, then test-games, then the given name.
  fs::path dir = fs::path(CORVANE_BINARY_DIR) / "test-games" / name;
  std::error_code ec;
  // Errors from removal and creation are ignored through ec, so a failure surfaces only when the
  // folder is used.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir.string();
}

}  // namespace corvane::testing
