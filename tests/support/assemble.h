// Assembling games for tests: end-to-end tests write their script in the assembler's text form
// and get a game folder to run.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// Writes a game folder (qvbin/ and, for a non-default title word, corvane.ini) to out_game_dir.
// source is either a source folder (project.qvp and .qvs files) or the text of one script,
// assembled as "main.qvs" with the default project settings (640x480, title "test").
// False with the assembler's messages ("main.qvs:3: ...") in *error.
bool AssembleProject(const std::string& source_text_or_folder, const std::string& out_game_dir,
                     std::string* error);

// Several scripts ({file name, text}, in script-number order) and optional project.qvp text.
bool AssembleScripts(const std::vector<std::pair<std::string, std::string>>& scripts,
                     const std::string& project_text, const std::string& out_game_dir,
                     std::string* error);

// A fresh, empty folder for one test's game under the build folder's test output.
std::string FreshGameDir(const std::string& name);

}  // namespace corvane::testing
