// The corvane command line: corvane [options] [GAME_DIR].
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::app {

// Exit statuses of the program.
constexpr int kExitNormal = 0;
constexpr int kExitFatalError = 1;
constexpr int kExitBadCommandLine = 2;

struct CommandLine {
  std::string game_folder = ".";
  bool game_folder_given = false;
  bool headless = false;
  int64_t frames = -1;
  std::string dump_vars_path;
  std::string screenshot_path;
  std::string save_dir;  // --save-dir: the save folder for this run ("" for the usual one)
  std::string record_audio_path;
  std::string input_path;  // scripted input events for a headless run
  // --scaler: "hardware", "bilinear", "sharp" or "nearest"; "" leaves it to the system data file
  std::string scaler;
  std::optional<std::string> title_word;
  std::optional<std::string> brand_word;
  // "/info" or "/qvcfg" when given as the first argument, as written.
  std::string start_option;
  std::vector<std::string> arguments;       // argv as given
  std::vector<std::string> game_arguments;  // the program name, then the arguments after "--"
};

// Parses argv. Returns -1 when the program is to run; otherwise the exit status after --help,
// --version or a bad command line (the text was printed).
int ParseCommandLine(int argc, char** argv, CommandLine* out);

// Checks that the game folder can be run: it exists, is a readable folder and holds a qvbin
// folder or a .qpf pack. Returns "" when it can, else the message to print.
std::string CheckGameFolder(const std::string& folder);

}  // namespace corvane::app
