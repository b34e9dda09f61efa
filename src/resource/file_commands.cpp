/*
 * Script commands for whole text files, host file operations and file queries. Each command first
 * fetches its arguments by command number, then tests and reads them by argument id through
 * vm::Given. Reads go through FindFile and ReadFoundFile, so they see the memory cache, compiler
 * output, packs and loose files. Copy, delete, folder and launch work on host paths resolved
 * inside the game folder. Layer export and message clearing are callbacks registered from outside.
 * While unset, export reports the command as unavailable and clearing is skipped. A command
 * returns -1 when fetching, reading or export fails, and 0 otherwise.
 */
#include "resource/file_commands.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/game_names.h"
#include "resource/memory_cache.h"
#include "resource/pack_index.h"
#include "resource/text_fields.h"
#include "script/vm/argument_access.h"
#include "script/vm/error_report.h"
#include "script/vm/unavailable_commands.h"
#include "script/vm/variables.h"

namespace corvane::resource {
namespace {

// Command numbers, used both to fetch arguments and to report the command as unavailable.
constexpr int kFileRead = 7;
constexpr int kFileInfo = 8;
constexpr int kFile = 20;
constexpr int kFileList = 21;
constexpr int kFileCache = 98;

constexpr vm::ErrorId kFileMissing = 104060;
constexpr vm::ErrorId kPackNotOpenable = 901040;
constexpr vm::ErrorId kWrongVariableType = 101140;
constexpr vm::ErrorId kNoSuchLayer = 101250;

// Both stay null until SetLayerExporter or SetMessageBufferClearer is called.
LayerExporter g_exporter = nullptr;
MessageBufferClearer g_message_clearer = nullptr;

// The name conversion of the file commands: ASCII upper case to lower, "/" to "\".
std::string CommandName(std::string_view name) {
  return LowerAsciiName(ReplaceSingleByte(name, '/', '\\'));
}

std::string TextArgument(int id) {
  return std::string(vm::Text(vm::Given(id)));
}

// Reads a whole file through every source and appends CR LF. False after the error was
// reported (missing file, unopenable pack, or a reader failure).
bool ReadTextFile(const std::string& name, std::string* text) {
  // Scripts read and query files that the game itself may have written since the folders were
  // listed (saves, exports); these commands are rare, so they always look afresh.
  InvalidateFolderListings();
  FileRequest request;
  int found = FindFile(&request, name, false);
  // FindFile returns -2 for a pack that cannot be opened, 0 when nothing matches, and a positive
  // source kind otherwise.
  if (found == -2) {
    vm::ReportScriptError(kPackNotOpenable, true, {LastUnopenablePack()});
    return false;
  }
  if (found == 0) {
    vm::ReportScriptError(kFileMissing, true, {name});
    return false;
  }
  if (ReadFoundFile(&request, name) != 0) return false;
  // The buffer holds exactly request.size bytes with no terminator, so the length is passed
  // explicitly. The appended CR LF makes the text always end in a line break.
  text->assign(reinterpret_cast<const char*>(request.data.get()), request.size);
  text->append("\r\n");
  return true;
}

// The first dimension of a string variable, which bounds FILECACHE's stores.
int64_t FirstDimension(int32_t variable) {
  const vm::VariableRecord* record = vm::FindVariable(variable);
  if (!record) return 0;
  // A variable without dimensions counts as one element. An unknown variable gives 0, so nothing
  // is stored.
  return record->dim_count == 0 ? 1 : record->dims[0];
}

// Stores a yes/no answer: 1 or 0 into an integer, 1.0 or 0.0 into a real; a string is an error.
void StoreFlag(const vm::OutputVariableRef& out, bool value) {
  // A negative element means there is no output target, so nothing is stored.
  if (out.element < 0) return;
  const vm::VariableRecord* record = vm::FindVariable(out.number);
  if (record && record->type == vm::VarType::kString) {
    vm::ReportScriptError(kWrongVariableType, true);
    return;
  }
  if (record && record->type == vm::VarType::kReal) {
    vm::SetElementFromReal(out.number, out.element, value ? 1.0 : 0.0);
  } else {
    vm::SetElementFromInteger(out.number, out.element, value ? 1 : 0);
  }
}

// Stores a text into a string variable; numeric variables receive 0.
void StoreTextOrZero(const vm::OutputVariableRef& out, std::string_view text) {
  if (out.element < 0) return;
  const vm::VariableRecord* record = vm::FindVariable(out.number);
  if (record && record->type == vm::VarType::kString) {
    vm::SetElementFromText(out.number, out.element, text);
  } else {
    vm::SetElementFromInteger(out.number, out.element, 0);
  }
}

bool IsAddress(std::string_view target) {
  return target.find("://") != std::string_view::npos ||
         EqualsNoCase(target.substr(0, 7), "mailto:");
}

void Launch(const std::string& target, const std::string& parameters, bool wait) {
  std::string host;
  if (IsAddress(target)) {
    host = platform::Cp932ToUtf8Lossy(target);
  } else {
    // A path must resolve inside the game folder to an existing regular file, or the launch is
    // skipped silently.
    host = HostPathInGameFolder(target);
    if (host.empty() || !platform::IsRegularFile(host)) return;
  }
  std::string program;
  std::vector<std::string> args;
  std::string utf8_parameters = platform::Cp932ToUtf8Lossy(parameters);
  // Parameters are converted to UTF-8 like the address. If no program is found for the target,
  // nothing runs.
  if (!platform::OpenCommandFor(host, utf8_parameters, &program, &args)) return;
  if (wait) {
    platform::RunAndWait(program, args);
  } else {
    platform::Get().StartProcess(program, args);
  }
}

// Export of a layer as an image file (FILE id 10). False when the command must end with -1.
bool ExportLayer(const std::string& path) {
  if (!g_exporter) {
    vm::ReportCommandNotAvailable(kFile);
    return false;
  }
  std::string layer = TextArgument(10);
  // Argument 11 adds a numeric suffix, so "bg" with 3 becomes "bg.3".
  if (vm::Given(11)) layer += "." + std::to_string(vm::Integer(vm::Given(11)));
  int format = 1;  // PNG unless a format id says otherwise; the highest id with value 1 wins
  for (int id = 12; id <= 15; ++id) {
    // Ids 12 to 15 select formats 0 (bmp), 1 (png), 2 (jpg) and 3 (webp). With 12 and 14 both set
    // to 1, format ends as 2 and the file gets ".jpg".
    if (vm::Given(id) && vm::Integer(vm::Given(id)) == 1) format = id == 12 ? 0 : id - 12;
  }
  static const char* const kExtensions[] = {".bmp", ".png", ".jpg", ".webp"};
  std::string target = path;
  // The check ignores case, so "shot.PNG" is kept as it is and "shot" becomes "shot.png".
  if (!EndsWithNoCase(target, kExtensions[format])) target += kExtensions[format];
  bool given = vm::Given(9) != 0;
  int64_t value = vm::Integer(vm::Given(9));
  int level = 0;
  // The quality from argument 9 is clamped per format: PNG 0..9 (default 5), JPEG 1..100 (default
  // 90), WebP 0..101 (default 90). BMP always gets 0. A JPEG value of 150 becomes 100.
  switch (format) {
    case 1:
      level = given ? static_cast<int>(std::clamp<int64_t>(value, 0, 9)) : 5;
      break;
    case 2:
      level = given ? static_cast<int>(std::clamp<int64_t>(value, 1, 100)) : 90;
      break;
    case 3:
      level = given ? static_cast<int>(std::clamp<int64_t>(value, 0, 101)) : 90;
      break;
  }
  switch (g_exporter(layer, target, format, level)) {
    case LayerExportResult::kOk:
      // A new file now exists on disk, so cached listings are dropped.
      InvalidateFolderListings();
      return true;
    case LayerExportResult::kNoLayer:
      vm::ReportScriptError(kNoSuchLayer, true, {"FILE", layer});
      return false;
    case LayerExportResult::kWriteFailed:
      // A write failure ends the command without a script error from here.
      return false;
  }
  return false;
}

}  // namespace

void SetLayerExporter(LayerExporter exporter) {
  g_exporter = exporter;
}
void SetMessageBufferClearer(MessageBufferClearer clearer) {
  g_message_clearer = clearer;
}

// The group is zero-based. The name is probed as an image through the extension order, so "bg" may
// be cached as "bg.png". A file already cached in the same group is only refreshed, while one
// cached in another group is copied into this group too. Only a bad group or a failed probe
// returns false.
bool CacheImageFile(std::string_view name, int group) {
  if (group < 0 || group >= kCacheGroups) return false;
  FileRequest request;
  std::string found;
  if (FindResourceFile(&request, &found, LowerAsciiName(name),
                       static_cast<int>(ProbeMode::kImage)) != 0) {
    return false;
  }
  if (request.kind == FileSourceKind::kMemoryCache && request.cache_group == group) {
    RefreshMemoryCacheEntry(group, request.cache_slot);
    return true;
  }
  uint8_t type = request.type;
  if (ReadFoundFile(&request, found) != 0) return true;
  // The entry keeps the probed name, which includes its extension, and the type the lookup found.
  CacheEntry entry{found, {}, type};
  entry.data.assign(request.data.get(), request.data.get() + request.size);
  AddToMemoryCache(group, std::move(entry));
  return true;
}

int8_t CmdFileRead() {
  if (vm::FetchArguments(kFileRead) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  // The variable number is taken before the read, since the read may report errors.
  int32_t variable = vm::OutputVariable(vm::Given(1)).number;
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  // Without an output variable, the file is still read and its errors reported, but nothing is
  // stored.
  if (!vm::Given(1)) return 0;
  std::vector<std::string> fields = SplitFields(text);
  for (size_t i = 0; i < fields.size(); ++i) {
    vm::SetElementFromText(variable, static_cast<int64_t>(i), fields[i]);
  }
  return 0;
}

int8_t CmdFileInfo() {
  if (vm::FetchArguments(kFileInfo) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  vm::OutputVariableRef out = vm::OutputVariable(vm::Given(2));
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  if (vm::Given(2) && out.element >= 0) {
    // The field count is stored only when an output element exists.
    vm::SetElementFromInteger(out.number, out.element, CountFields(text));
  }
  return 0;
}

int8_t CmdFileCache() {
  if (vm::FetchArguments(kFileCache) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  int32_t variable = vm::OutputVariable(vm::Given(1)).number;
  // Clearing needs argument 2 to equal exactly 1; any other value leaves the messages alone.
  bool clear_messages = vm::Given(2) && vm::Integer(vm::Given(2)) == 1;
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  if (vm::Given(1)) {
    // Lines are stored with a trailing CR, up to the variable's first dimension, followed by up to
    // two empty elements while room remains. With a limit of 5 and 2 lines, elements 0 and 1 get
    // the lines, 2 and 3 get "", and 4 is untouched.
    int64_t limit = FirstDimension(variable);
    int64_t index = 0;
    for (const std::string& line : SplitLines(text)) {
      if (index >= limit) break;
      vm::SetElementFromText(variable, index++, line + "\r");
    }
    for (int i = 0; i < 2 && index < limit; ++i) vm::SetElementFromText(variable, index++, "");
  }
  // Clearing happens after the variable is filled, and is skipped when no clearer is registered.
  if (clear_messages && g_message_clearer) g_message_clearer();
  return 0;
}

int8_t CmdFile() {
  if (vm::FetchArguments(kFile) != 0) return -1;
  std::string path = ReplaceSingleByte(TextArgument(0), '/', '\\');
  if (vm::Given(16)) {
    // Argument 16 is a one-based group; values outside 1..kCacheGroups are ignored, and so is the
    // result of caching.
    int64_t group = vm::Integer(vm::Given(16));
    if (group >= 1 && group <= kCacheGroups) CacheImageFile(path, static_cast<int>(group - 1));
  }
  // Argument 17 lowercases the export and launch targets as well. Copy and delete lowercase the
  // path themselves.
  if (vm::Given(17)) path = LowerAsciiName(path);
  // Export runs first. Its failure ends the command with -1 before any folder, copy, delete or
  // launch step.
  if (vm::Given(10) && !ExportLayer(path)) return -1;
  std::string folder = ReplaceSingleByte(TextArgument(2), '/', '\\');
  bool changed = false;
  // A folder is created only when both argument 3 and the folder name (argument 2) are given.
  if (vm::Given(3) && vm::Given(2)) {
    std::string host = HostPathInGameFolder(folder);
    if (!host.empty()) changed |= platform::CreateDirectories(host);
  }
  if (vm::Given(4)) {
    std::string from = HostPathInGameFolder(LowerAsciiName(path));
    std::string to = HostPathInGameFolder(ReplaceSingleByte(TextArgument(1), '/', '\\'));
    if (!from.empty() && !to.empty()) changed |= platform::CopyFileReplacing(from, to);
  }
  // The file is deleted before the folder is removed, because an empty-folder removal would fail
  // while the file is still there.
  if (vm::Given(5)) {
    std::string target = HostPathInGameFolder(LowerAsciiName(path));
    if (!target.empty()) changed |= platform::DeleteFile(target);
    if (vm::Given(2)) {
      std::string host = HostPathInGameFolder(folder);
      if (!host.empty()) changed |= platform::RemoveEmptyDirectory(host);
    }
  }
  // `changed` is true when any operation returned true, and the listings are then dropped once.
  if (changed) InvalidateFolderListings();
  if (!path.empty() && (vm::Given(6) || vm::Given(7))) {
    // Argument 6 launches without waiting, even when 7 is also given. Argument 7 alone waits for
    // the program to finish.
    Launch(path, TextArgument(8), !vm::Given(6));
  }
  return 0;
}

int8_t CmdFileList() {
  if (vm::FetchArguments(kFileList) != 0) return -1;
  int name_id = -1;
  // The highest given name id among 0..3 wins, while the lowest given query among 4..6 wins.
  for (int id = 0; id <= 3; ++id) {
    if (vm::Given(id)) name_id = id;
  }
  int query = 0;
  for (int id = 4; id <= 6 && !query; ++id) {
    if (vm::Given(id)) query = id;
  }
  // Without a name, a query and an output variable, the command stores nothing and still succeeds.
  if (name_id < 0 || !query || !vm::Given(7)) return 0;
  vm::OutputVariableRef out = vm::OutputVariable(vm::Given(7));
  std::string name = LowerAsciiName(TextArgument(name_id));
  InvalidateFolderListings();  // see ReadTextFile
  if (query == 4) {
    // Name id 0 asks whether a loose directory exists. Ids 1 to 3 probe as any, image or sound
    // file, and a probe error counts as "no".
    if (name_id == 0) {
      std::string host = FindLooseFile(name);
      StoreFlag(out, !host.empty() && platform::IsDirectory(host));
      return 0;
    }
    static const ProbeMode kModes[] = {ProbeMode::kAny, ProbeMode::kImage, ProbeMode::kSound};
    FileRequest request;
    std::string found;
    int rc = FindResourceFile(&request, &found, name, static_cast<int>(kModes[name_id - 1]));
    StoreFlag(out, rc == 0);
    return 0;
  }
  if (query == 5) {
    uint64_t size = 0;
    // A size is only found for name id 1 as a loose regular file. Every other case stores 0.
    if (name_id == 1) {
      std::string host = FindLooseFile(name);
      if (host.empty() || !platform::RegularFileSize(host, &size)) size = 0;
    }
    if (out.element >= 0)
      vm::SetElementFromInteger(out.number, out.element, static_cast<int64_t>(size));
    return 0;
  }
  // Query 6 stores the associated program. Name id 0 gets an empty string.
  if (name_id == 0) {
    StoreTextOrZero(out, "");
    return 0;
  }
  std::string host = FindLooseFile(name);
  std::string program = host.empty() ? "" : platform::AssociatedProgram(host);
  std::string text = platform::Utf8ToCp932Lossy(program);
  // Only one trailing space is dropped.
  if (!text.empty() && text.back() == ' ') text.pop_back();
  StoreTextOrZero(out, text);
  return 0;
}

}  // namespace corvane::resource
