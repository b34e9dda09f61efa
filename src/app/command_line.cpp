/*
 * Turns argv into a CommandLine and decides whether a folder can be run as a game.
 * ParseCommandLine peels off the game's own arguments after "--" and a leading start option by
 * hand, gives what is left to CLI11, and only then checks the two build words for a code page 932
 * form. CheckGameFolder looks one level into the folder, and into its pac sub-folder, for a qvbin
 * folder or a .qpf pack, ignoring case. Neither exits: one returns -1 or a status, the other "" or
 * a message.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/encoding.h"
#include "platform/files.h"

namespace corvane::app {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F, such as UTF-8 or code page 932 bytes, from
  // reaching std::tolower as negative values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsStartOption(const std::string& argument) {
  // Compared lowercased, so "/INFO" or "/QvCfg" also count; the caller keeps the form as written.
  const std::string lower = Lower(argument);
  return lower == "/info" || lower == "/qvcfg";
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A build word must have code page 932 bytes to checksum or to name a folder with; "" when it
// has, else the message.
std::string CheckBuildWord(const char* option, const std::string& word) {
  std::string converted;
  // An empty word is refused before conversion; the converted text is not kept, only whether
  // conversion worked.
  if (word.empty()) return std::string(option) + " needs a word that is not empty";
  if (!platform::Utf8ToCp932(word, &converted)) {
    return std::string(option) + " \"" + word + "\" has no code page 932 form";
  }
  return "";
}

}  // namespace

int ParseCommandLine(int argc, char** argv, CommandLine* out) {
  // Scripts see the program name and the game's own arguments, those after "--"; the runtime's
  // options are not theirs.
  std::vector<std::string> rest(argv + 1, argv + argc);
  out->arguments.assign(argv, argv + argc);
  auto game_arguments = std::find(rest.begin(), rest.end(), std::string("--"));
  // Only the program name is copied here: "corvane --headless . -- a b" gives game arguments
  // {"corvane", "a", "b"} and leaves {"--headless", "."} for CLI11.
  out->game_arguments.assign(argv, argv + std::min(argc, 1));
  if (game_arguments != rest.end()) {
    out->game_arguments.insert(out->game_arguments.end(), game_arguments + 1, rest.end());
    rest.erase(game_arguments, rest.end());
  }
  // The two start options keep their Windows form ("/info", "/qvcfg") and go first.
  if (!rest.empty() && IsStartOption(rest.front())) {
    out->start_option = rest.front();
    rest.erase(rest.begin());
  }

  CLI::App app{"Corvane: runs a visual-novel game from its folder of compiled scripts and packs.",
               "corvane"};
  // The option pointer is kept because game_folder already defaults to ".", so only its count can
  // tell an explicit folder from the default.
  CLI::Option* game_dir =
      app.add_option("GAME_DIR", out->game_folder,
                     "the game's folder (qvbin/ and/or *.qpf); default: the current folder");
  app.add_flag("--headless", out->headless,
               "no window; a virtual audio device and a virtual clock");
  app.add_option("--frames", out->frames, "end normally after N frame steps")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--dump-vars", out->dump_vars_path,
                 "at exit, write the user variables and the first error as JSON")
      ->type_name("FILE");
  app.add_option("--screenshot", out->screenshot_path,
                 "at exit, write window 0's last composed frame (the design size) as PNG")
      ->type_name("FILE.png");
  app.add_option("--save-dir", out->save_dir,
                 "put the save files in DIR for this run (created when missing)")
      ->type_name("DIR");
  app.add_option("--record-audio", out->record_audio_path,
                 "write what the mixer plays, from start-up to exit, as a 16-bit stereo 44.1 kHz "
                 "WAV file")
      ->type_name("FILE.wav");
  app.add_option("--input", out->input_path,
                 "input events by frame for a headless run (keys, mouse, pads, focus, close)")
      ->type_name("FILE");
  app.add_option("--scaler", out->scaler,
                 "how a picture is scaled to a window of another size: hardware (the graphics "
                 "card, sharp on HiDPI displays), bilinear, sharp (sharpened bilinear) or nearest "
                 "(the last three pixel-exact in software); default: the game's qvcfg.dat, else "
                 "hardware")
      ->type_name("NAME")
      ->check(CLI::IsMember({"hardware", "bilinear", "sharp", "nearest"}));
  // The words go into locals and reach out's optionals only after both pass the checks below, so
  // an absent or bad word leaves them empty.
  std::string title_word, brand_word;
  CLI::Option* title = app.add_option("--title-word", title_word,
                                      "the word whose checksum unscrambles the compiled scripts")
                           ->type_name("WORD");
  CLI::Option* brand =
      app.add_option("--brand-word", brand_word, "the word that names the save folder")
          ->type_name("WORD");
  app.set_version_flag("--version", std::string("corvane ") + CORVANE_VERSION);
  app.footer(
      "Arguments after \"--\" are the game's own: scripts read them as the command line.\n"
      "Start options (first argument): /info shows the notices of the libraries used; /qvcfg "
      "starts the settings program.\nExit status: 0 normal end, 1 fatal error, 2 bad command "
      "line or unreadable game folder.");

  std::reverse(rest.begin(), rest.end());  // CLI11 takes the arguments in reverse order
  try {
    app.parse(rest);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, version or error text and returns 0 for --help and --version,
    // mapped to a normal end; any other status means a bad command line.
    int status = app.exit(e);
    return status == 0 ? kExitNormal : kExitBadCommandLine;
  }
  out->game_folder_given = game_dir->count() > 0;
  std::string problem;
  // The brand word is checked only when the title word passed, so at most one problem is printed.
  if (*title) problem = CheckBuildWord("--title-word", title_word);
  if (problem.empty() && *brand) problem = CheckBuildWord("--brand-word", brand_word);
  if (!problem.empty()) {
    std::fprintf(stderr, "corvane: %s\n", problem.c_str());
    return kExitBadCommandLine;
  }
  if (*title) out->title_word = title_word;
  if (*brand) out->brand_word = brand_word;
  return -1;
}

namespace {

bool HoldsPack(const std::string& folder) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, &entries)) return false;
  for (const platform::DirectoryEntry& entry : entries) {
    if (!entry.is_directory && EndsWith(Lower(entry.name), ".qpf")) return true;
  }
  return false;
}

}  // namespace

std::string CheckGameFolder(const std::string& folder) {
  const std::string quoted = "the game folder \"" + folder + "\"";
  // Tests run from the most basic: not a folder (told apart as a file or missing), unreadable,
  // empty, then its entries.
  if (!platform::IsDirectory(folder)) {
    return platform::IsRegularFile(folder) ? quoted + " is a file, not a folder"
                                           : quoted + " does not exist";
  }
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(folder, &entries)) return quoted + " cannot be read";
  if (entries.empty()) return quoted + " is empty";
  for (const platform::DirectoryEntry& entry : entries) {
    const std::string name = Lower(entry.name);
    // The first matching entry decides; a file named qvbin does not count, while a folder "QVBIN"
    // does.
    if (entry.is_directory && name == "qvbin") return "";
    if (!entry.is_directory && EndsWith(name, ".qpf")) return "";
    // Packs may also sit in the "pac" sub-folder, where the pack walker looks for them.
    if (entry.is_directory && name == "pac" && HoldsPack(platform::JoinPath(folder, entry.name))) {
      return "";
    }
  }
  return quoted + " holds no qvbin folder and no .qpf pack";
}

}  // namespace corvane::app
