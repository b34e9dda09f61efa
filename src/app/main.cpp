// corvane: runs a game. See command_line.h for the options and exit statuses.
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "engine/program.h"
#include "engine/scripted_input.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/process.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/system.h"
#include "resource/pack_index.h"
#include "runtime/error_report.h"
#include "script/format/build_words.h"
#include "script/vm/script_files.h"
#include "script/vm/variable_dump.h"

namespace {

using corvane::app::CommandLine;

// A display is tried only when headless was not asked for; if SDL cannot open, the reason is
// printed and the run goes on headless, so callers learn the kind from Name(), not from the
// request.
std::unique_ptr<corvane::platform::Platform> OpenBackend(bool headless) {
  if (!headless) {
    std::string why;
    if (auto sdl = corvane::platform::OpenSdlPlatform(&why)) return sdl;
    std::fprintf(stderr, "corvane: no display could be opened (%s); running headless\n",
                 why.c_str());
  }
  return std::make_unique<corvane::platform::HeadlessPlatform>();
}

// Any read status other than kOk counts as unreadable; the bytes are kept as they are, with no
// decoding.
bool ReadInputFile(const std::string& path, std::string* text) {
  std::vector<uint8_t> bytes;
  if (corvane::platform::ReadWholeFile(path, &bytes) != corvane::platform::FileStatus::kOk)
    return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// A quiet end gives 0 and a failed start-up 1 whatever else happened; a normal end gives 1 if any
// error was reported, else the game's own exit code.
int ExitStatus(const corvane::engine::RunResult& result) {
  switch (result.end) {
    case corvane::engine::RunEnd::kQuietEnd:
      return corvane::app::kExitNormal;
    case corvane::engine::RunEnd::kStartupFailed:
      return corvane::app::kExitFatalError;
    case corvane::engine::RunEnd::kNormal:
      break;
  }
  if (corvane::runtime::AnyErrorReported()) return corvane::app::kExitFatalError;
  return result.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine command_line;
  // -1 means go on; 0 and up is the status after --help, --version or a bad command line.
  if (int status = corvane::app::ParseCommandLine(argc, argv, &command_line); status >= 0)
    return status;
  // A runtime that carries its game (corvane-pack append) runs it from its own folder when no
  // game folder is named.
  const std::string executable = corvane::platform::ExecutablePath();
  // A named GAME_DIR, even ".", wins over a pack carried in the executable.
  const bool carries_game =
      !command_line.game_folder_given && corvane::resource::ProgramCarriesPack(executable);
  if (carries_game) command_line.game_folder = corvane::platform::ExecutableFolder();
  // A start option does its work before the game is read, so it needs no game folder.
  if (command_line.start_option.empty() && !carries_game) {
    std::string problem = corvane::app::CheckGameFolder(command_line.game_folder);
    if (!problem.empty()) {
      std::fprintf(stderr, "corvane: %s\n", problem.c_str());
      return corvane::app::kExitBadCommandLine;
    }
  }
  // Scripted input is read whole before anything runs: a bad line ends the run before its first
  // frame.
  std::vector<corvane::engine::ScriptedEvent> scripted_input;
  // Without --input no file is read and the run gets an empty event list.
  if (!command_line.input_path.empty()) {
    std::string text, problem;
    if (!ReadInputFile(command_line.input_path, &text)) {
      std::fprintf(stderr, "corvane: the input file \"%s\" cannot be read\n",
                   command_line.input_path.c_str());
      return corvane::app::kExitBadCommandLine;
    }
    // The parser's message is printed after the path and the run stops with the bad-command-line
    // status.
    if (!corvane::engine::ParseScriptedInput(text, &scripted_input, &problem)) {
      std::fprintf(stderr, "corvane: %s: %s\n", command_line.input_path.c_str(), problem.c_str());
      return corvane::app::kExitBadCommandLine;
    }
  }
  // Both optionals are passed as given, empty ones included, before the program runs.
  corvane::script::SetBuildWordOverrides(command_line.title_word, command_line.brand_word);

  std::unique_ptr<corvane::platform::Platform> backend = OpenBackend(command_line.headless);
  // Headless is judged from the backend that opened, so a fallback from a failed display also runs
  // without instance locks.
  const bool headless = std::string(backend->Name()) == "headless";

  corvane::engine::RunOptions options;
  options.game_folder = command_line.game_folder;
  options.executable_path = executable;
  options.arguments = command_line.arguments;
  options.game_arguments = command_line.game_arguments;
  options.start_option = command_line.start_option;
  options.take_instance_locks = !headless;
  options.max_frames = command_line.frames;
  options.screenshot_path = command_line.screenshot_path;
  options.save_folder = command_line.save_dir;
  options.record_audio_path = command_line.record_audio_path;
  options.scripted_input = std::move(scripted_input);
  // An empty scaler, the value when --scaler is absent, falls through to kFromSettings; CLI11 has
  // already refused other names.
  options.scaler = command_line.scaler == "hardware"   ? corvane::present::ScalerChoice::kHardware
                   : command_line.scaler == "bilinear" ? corvane::present::ScalerChoice::kBilinear
                   : command_line.scaler == "sharp" ? corvane::present::ScalerChoice::kSharpBilinear
                   : command_line.scaler == "nearest"
                       ? corvane::present::ScalerChoice::kNearest
                       : corvane::present::ScalerChoice::kFromSettings;
  const corvane::engine::RunResult result = corvane::engine::RunProgram(*backend, options);
  // The note is printed whatever way the run ended.
  if (!result.note.empty()) std::fprintf(stderr, "corvane: %s\n", result.note.c_str());
  if (result.end == corvane::engine::RunEnd::kNormal) {
    // One line for the terminal: which game ran, for how long, and how it ended.
    const std::string title = corvane::platform::Cp932ToUtf8Lossy(corvane::script::Config().title);
    std::fprintf(stderr, "corvane: \"%s\" ran %lld frames and %s\n", title.c_str(),
                 static_cast<long long>(result.frames),
                 corvane::runtime::AnyErrorReported() ? "stopped at an error" : "ended normally");
  }

  int status = ExitStatus(result);
  // A failed screenshot turns only a normal status into a fatal one; a status that is already
  // non-zero is kept.
  if (result.screenshot_failed && status == corvane::app::kExitNormal) {
    status = corvane::app::kExitFatalError;
  }
  // The dump is written however the run ended; if writing fails, again only a normal status is
  // raised to fatal.
  if (!command_line.dump_vars_path.empty() &&
      !corvane::vm::WriteVariableDump(command_line.dump_vars_path)) {
    std::fprintf(stderr, "corvane: the variable dump \"%s\" could not be written\n",
                 command_line.dump_vars_path.c_str());
    if (status == corvane::app::kExitNormal) status = corvane::app::kExitFatalError;
  }
  return status;
}
