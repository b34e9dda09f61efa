// Paths and the command line: the arguments kept at start-up (12, 13), the program, base,
// application-data and documents folders (103..107), and the current sound, task and menu paths
// (129..131; the layer path, 128, is the layer subsystem's). Scripts were written for texts in code
// page 932 with "\" separators, so host paths are converted here, at the edge.
#include <algorithm>

#include "platform/encoding.h"
#include "platform/system.h"
#include "resource/game_files.h"
#include "resource/game_names.h"
#include "runtime/system_facts.h"
#include "script/vm/system_variables.h"
#include "script/vm/system_variables_internal.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

constexpr int32_t kArguments = 12, kArgumentCount = 13;
constexpr int32_t kProgramFolder = 103, kBaseFolder = 104;
constexpr int32_t kAppDataFolder = 106, kDocumentsFolder = 107;
constexpr int32_t kSoundFolder = 129, kTaskPath = 130, kMenuFolder = 131;

constexpr char kInitialSoundFolder[] = "S0";
constexpr char kInitialMenuFolder[] = "M0";

struct StoredPaths {
  std::string sound = kInitialSoundFolder;
  std::string menu = kInitialMenuFolder;
};

StoredPaths g_paths;

// A host path (UTF-8, "/" separators) as scripts expect it: code page 932 with "\" separators,
// ending in "\" when asked.
std::string ScriptPath(const std::string& host_path, bool trailing_separator) {
  if (host_path.empty()) return "";
  std::string path = resource::ReplaceSingleByte(platform::Utf8ToCp932Lossy(host_path), '/', '\\');
  if (trailing_separator && (path.empty() || path.back() != '\\')) path.push_back('\\');
  return path;
}

void ReadArgument(int32_t, int64_t element, std::string* out) {
  const std::vector<std::string>& line = runtime::Facts().command_line;
  if (element >= 0 && static_cast<uint64_t>(element) < line.size()) *out = line[element];
}

int64_t ReadArgumentCount(int32_t, int64_t) {
  const size_t entries = runtime::Facts().command_line.size();
  const size_t arguments = entries > 0 ? entries - 1 : 0;
  return static_cast<int64_t>(std::min(arguments, runtime::kKeptCommandLineEntries - 1));
}

// The game's folder plays the part of the program's folder: the runtime is installed once and
// serves every game, and every file a game names lies below its folder. In development mode the
// base folder is the project folder the compiler link names, once that link exists.
void ReadGameFolder(int32_t, int64_t, std::string* out) {
  *out = ScriptPath(resource::GameFolder(), true);
}

void ReadUserFolder(int32_t number, int64_t, std::string* out) {
  *out = ScriptPath(
      number == kAppDataFolder ? platform::UserDataFolder() : platform::UserDocumentsFolder(),
      false);
}

void ReadStoredPath(int32_t number, int64_t, std::string* out) {
  switch (number) {
    case kSoundFolder:
      *out = g_paths.sound;
      break;
    case kTaskPath:
      *out = CurrentTaskPath();
      break;
    default:
      *out = g_paths.menu;
      break;
  }
}

// The menu folder keeps at most 255 bytes; a longer text is cut at a character boundary rather
// than overrunning what the tree code expects.
SystemWriteResult WriteMenuFolder(int32_t, int64_t, const SystemValue& value, int32_t) {
  g_paths.menu.assign(CutAtCharacter(value.text, kStoredPathLimit));
  return SystemWriteResult::kDone;
}

}  // namespace

std::string& CurrentSoundFolder() {
  return g_paths.sound;
}
std::string& CurrentMenuFolder() {
  return g_paths.menu;
}

namespace sysvars {

void BindPaths() {
  g_paths = StoredPaths{};
  BindSystemTexts(kArguments, kArguments, ReadArgument);
  BindSystemIntegers(kArgumentCount, kArgumentCount, ReadArgumentCount);
  BindSystemTexts(kProgramFolder, kBaseFolder, ReadGameFolder);
  BindSystemTexts(kAppDataFolder, kDocumentsFolder, ReadUserFolder);
  BindSystemTexts(kSoundFolder, kMenuFolder, ReadStoredPath);
  BindSystemTexts(kMenuFolder, kMenuFolder, nullptr, WriteMenuFolder);
}

}  // namespace sysvars
}  // namespace corvane::vm
