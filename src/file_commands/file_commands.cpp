/*
 * Implements the file script commands (FILEREAD, FILEINFO, FILE, FILELIST, FILECACHE) and the
 * caching of image files into a memory-cache group. Each handler fetches its arguments by command
 * number, reads them by id through vm::Given, and returns 0 when done or -1 when the command
 * failed. Reads go through the resource lookup (FindFile or FindResourceFile, then ReadFoundFile),
 * while copies, deletes and folder changes act on host paths inside the game folder and invalidate
 * the folder listings afterwards. Layer export goes through a replaceable exporter function that
 * defaults to ExportLayerImage.
 */
#include "file_commands/file_commands.h"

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
#include "runtime/error_report.h"
#include "script/vm/command_api.h"

namespace corvane::file_commands {
namespace {

using script::CommandId;
// Command numbers used to fetch each command's arguments and to report it as unavailable.
constexpr int kFileRead = Number(CommandId::FILEREAD);
constexpr int kFileInfo = Number(CommandId::FILEINFO);
constexpr int kFile = Number(CommandId::FILE);
constexpr int kFileList = Number(CommandId::FILELIST);
constexpr int kFileCache = Number(CommandId::FILECACHE);

constexpr runtime::ErrorId kFileMissing = 104060;
constexpr runtime::ErrorId kPackNotOpenable = 901040;
constexpr runtime::ErrorId kWrongVariableType = 101140;
constexpr runtime::ErrorId kNoSuchLayer = 101250;

// SetLayerExporter replaces it; passing null restores ExportLayerImage.
LayerExporter g_exporter = ExportLayerImage;

// The name conversion of the file commands: ASCII upper case to lower, "/" to "\".
std::string CommandName(std::string_view name) {
  // Separators are replaced before lowering, so "Data/Map.TXT" becomes "data\map.txt".
  return resource::LowerAsciiName(resource::ReplaceSingleByte(name, '/', '\\'));
}

std::string TextArgument(int id) {
  return std::string(vm::Text(vm::Given(id)));
}

// Reads a whole file through every source and appends CR LF. False after the error was
// reported (missing file, unopenable pack, or a reader failure).
bool ReadTextFile(const std::string& name, std::string* text) {
  // Scripts read and query files that the game itself may have written since the folders were
  // listed (saves, exports); these commands are rare, so they always look afresh.
  resource::InvalidateFolderListings();
  resource::FileRequest request;
  // -2 means a pack could not be opened and 0 means no source has the file; any other result goes
  // on to the read.
  int found = resource::FindFile(&request, name, false);
  if (found == -2) {
    runtime::ReportScriptError(kPackNotOpenable, true, {resource::LastUnopenablePack()});
    return false;
  }
  if (found == 0) {
    runtime::ReportScriptError(kFileMissing, true, {name});
    return false;
  }
  // A nonzero result means the read failed.
  if (resource::ReadFoundFile(&request, name) != 0) return false;
  // Two extra bytes are reserved so appending CR LF does not reallocate.
  text->reserve(static_cast<size_t>(request.size) + 2);
  text->assign(reinterpret_cast<const char*>(request.data.get()), request.size);
  // The read buffer is freed once copied, so the file is not held twice while the caller splits
  // the text.
  request.data.reset();
  // Appended so the text always ends with a line ending, even when the file does not.
  text->append("\r\n");
  return true;
}

// Stores a yes/no answer: 1 or 0 into an integer, 1.0 or 0.0 into a real; a string is an error.
void StoreFlag(const vm::OutputVariableRef& out, bool value) {
  // A negative element means there is nothing to store into; the call stores nothing.
  if (out.element < 0) return;
  if (vm::KindOf(out) == vm::OutputKind::kText) {
    runtime::ReportScriptError(kWrongVariableType, true);
    return;
  }
  vm::StoreInteger(out, value ? 1 : 0);
}

// Stores a text into a string variable; numeric variables receive 0.
void StoreTextOrZero(const vm::OutputVariableRef& out, std::string_view text) {
  if (out.element < 0) return;
  if (vm::KindOf(out) == vm::OutputKind::kText) {
    vm::StoreText(out, text);
  } else {
    vm::StoreInteger(out, 0);
  }
}

// An address either contains "://" anywhere or starts with "mailto:" in any case; shorter strings
// simply fail the prefix test.
bool IsAddress(std::string_view target) {
  return target.find("://") != std::string_view::npos ||
         resource::EqualsNoCase(target.substr(0, 7), "mailto:");
}

void Launch(const std::string& target, const std::string& parameters, bool wait) {
  std::string host;
  if (IsAddress(target)) {
    // Addresses are only converted from CP932 to UTF-8; any other target must resolve to a regular
    // file in the game folder, or nothing is launched and no error is reported.
    host = platform::Cp932ToUtf8Lossy(target);
  } else {
    host = resource::HostPathInGameFolder(target);
    if (host.empty() || !platform::IsRegularFile(host)) return;
  }
  std::string program;
  std::vector<std::string> args;
  std::string utf8_parameters = platform::Cp932ToUtf8Lossy(parameters);
  // OpenCommandFor builds the program and arguments; when it fails, the launch is dropped
  // silently.
  if (!platform::OpenCommandFor(host, utf8_parameters, &program, &args)) return;
  // Both go through the backend: a headless run starts nothing and so never blocks here.
  if (wait) {
    platform::Get().RunProcessAndWait(program, args);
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
  // The layer name comes from id 10, with ".<n>" added from id 11: "bg" with 3 gives "bg.3".
  std::string layer = TextArgument(10);
  if (vm::Given(11)) {
    layer.push_back('.');
    layer += std::to_string(vm::Integer(vm::Given(11)));
  }
  int format = 1;  // PNG unless a format id says otherwise; the highest id with value 1 wins
  for (int id = 12; id <= 15; ++id) {
    // Id 12 selects index 0 (BMP), 13 PNG, 14 JPEG and 15 WebP, matching kExtensions.
    if (vm::Given(id) && vm::Integer(vm::Given(id)) == 1) format = id == 12 ? 0 : id - 12;
  }
  static const char* const kExtensions[] = {".bmp", ".png", ".jpg", ".webp"};
  std::string target = path;
  // The extension is added unless the path already ends with it in any case: "shot" becomes
  // "shot.png", while "SHOT.PNG" is kept.
  if (!resource::EndsWithNoCase(target, kExtensions[format])) target += kExtensions[format];
  bool given = vm::Given(9) != 0;
  // Id 9 sets the level, clamped per format: PNG 0 to 9 (default 5), JPEG 1 to 100 (default 90),
  // WebP 0 to 101 (default 90); BMP keeps 0. A PNG value of 12 becomes 9.
  int64_t value = vm::Integer(vm::Given(9));
  int level = 0;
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
      // A new file now exists, so cached folder listings are dropped.
      resource::InvalidateFolderListings();
      return true;
    case LayerExportResult::kNoLayer:
      runtime::ReportScriptError(kNoSuchLayer, true, {"FILE", layer});
      return false;
    case LayerExportResult::kWriteFailed:
      // A write failure ends the command without a script error from here.
      return false;
  }
  return false;
}

}  // namespace

void SetLayerExporter(LayerExporter exporter) {
  g_exporter = exporter ? exporter : ExportLayerImage;
}

bool CacheImageFile(std::string_view name, int group) {
  // Groups are 0-based here; anything outside 0 to kCacheGroups-1 is refused before any lookup.
  if (group < 0 || group >= resource::kCacheGroups) return false;
  resource::FileRequest request;
  std::string found;
  if (resource::FindResourceFile(&request, &found, resource::LowerAsciiName(name),
                                 static_cast<int>(resource::ProbeMode::kImage)) != 0) {
    return false;
  }
  // A file already cached in the same group is only refreshed, not read again.
  if (request.kind == resource::FileSourceKind::kMemoryCache && request.cache_group == group) {
    resource::RefreshMemoryCacheEntry(group, request.cache_slot);
    return true;
  }
  uint8_t type = request.type;
  if (resource::ReadFoundFile(&request, found) != 0) return true;
  resource::CacheEntry entry{found, {}, type};
  // The cache entry keeps its own copy of the bytes, under the found name and the type from the
  // lookup.
  entry.data.assign(request.data.get(), request.data.get() + request.size);
  resource::AddToMemoryCache(group, std::move(entry));
  return true;
}

namespace {

int8_t CmdFileRead() {
  if (vm::FetchArguments(kFileRead) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  // The variable number is taken before the file is read, while the argument is still current.
  int32_t variable = vm::OutputVariable(vm::Given(1)).number;
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  // Without an output variable the file is still read, so a missing file is still reported.
  if (!vm::Given(1)) return 0;
  // Each field is stored as it is split, and the split stops when the variable is full: the
  // command holds no more than the variable keeps, however large the file.
  const int64_t limit = vm::ElementCount(variable);
  // Fields go into elements 0, 1, 2 and so on: with room for 3 elements, a 5-field file fills
  // elements 0 to 2. A failed store ends the split and the command returns -1.
  int64_t index = 0;
  bool stored = true;
  resource::ForEachField(text, [&](std::string_view field) {
    if (index >= limit) return false;
    stored = vm::StoreText({variable, index++}, field);
    return stored;
  });
  return stored ? 0 : -1;
}

int8_t CmdFileInfo() {
  if (vm::FetchArguments(kFileInfo) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  vm::OutputVariableRef out = vm::OutputVariable(vm::Given(2));
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  // The field count is stored only when id 2 is given and names a storable element.
  if (vm::Given(2) && out.element >= 0) {
    vm::StoreInteger(out, resource::CountFields(text));
  }
  return 0;
}

int8_t CmdFileCache() {
  if (vm::FetchArguments(kFileCache) != 0) return -1;
  std::string name = CommandName(TextArgument(0));
  int32_t variable = vm::OutputVariable(vm::Given(1)).number;
  bool clear_messages = vm::Given(2) && vm::Integer(vm::Given(2)) == 1;
  std::string text;
  if (!ReadTextFile(name, &text)) return -1;
  if (vm::Given(1)) {
    // Only the first dimension limits the lines. Each line is stored with a CR added.
    const int64_t limit = vm::FirstDimension(variable);
    int64_t index = 0;
    std::string stored_line;
    resource::ForEachLine(text, [&](std::string_view line) {
      if (index >= limit) return false;
      stored_line.assign(line).push_back('\r');
      return vm::StoreText({variable, index++}, stored_line);
    });
    // Up to two empty strings follow the lines while room remains: with room for 5 and 2 lines,
    // elements 2 and 3 are emptied and element 4 is untouched.
    for (int i = 0; i < 2 && index < limit; ++i) vm::StoreText({variable, index++}, "");
  }
  // Only an id 2 value of exactly 1 clears the message buffer, and only after a successful read.
  if (clear_messages) vm::ResetMessageBuffer();
  return 0;
}

int8_t CmdFile() {
  if (vm::FetchArguments(kFile) != 0) return -1;
  std::string path = resource::ReplaceSingleByte(TextArgument(0), '/', '\\');
  if (vm::Given(16)) {
    // Scripts give groups from 1; out-of-range values are ignored, and so is the caching result.
    int64_t group = vm::Integer(vm::Given(16));
    if (group >= 1 && group <= resource::kCacheGroups)
      CacheImageFile(path, static_cast<int>(group - 1));
  }
  if (vm::Given(17)) path = resource::LowerAsciiName(path);
  // A failed export ends the command before any copy, delete or launch.
  if (vm::Given(10) && !ExportLayer(path)) return -1;
  std::string folder = resource::ReplaceSingleByte(TextArgument(2), '/', '\\');
  bool changed = false;
  // A folder is created only when id 3 is given together with the folder name in id 2.
  if (vm::Given(3) && vm::Given(2)) {
    std::string host = resource::HostPathInGameFolder(folder);
    if (!host.empty()) changed |= platform::CreateDirectories(host);
  }
  if (vm::Given(4)) {
    // The copy source is the lowered path, whether or not id 17 asked for lowering; the
    // destination from id 1 keeps its case.
    std::string from = resource::HostPathInGameFolder(resource::LowerAsciiName(path));
    std::string to =
        resource::HostPathInGameFolder(resource::ReplaceSingleByte(TextArgument(1), '/', '\\'));
    if (!from.empty() && !to.empty()) changed |= platform::CopyFileReplacing(from, to);
  }
  if (vm::Given(5)) {
    std::string target = resource::HostPathInGameFolder(resource::LowerAsciiName(path));
    // The file is deleted before the folder in id 2 is removed, so that folder can be empty by
    // then.
    if (!target.empty()) changed |= platform::DeleteFile(target);
    if (vm::Given(2)) {
      std::string host = resource::HostPathInGameFolder(folder);
      if (!host.empty()) changed |= platform::RemoveEmptyDirectory(host);
    }
  }
  // One invalidation covers every change made above.
  if (changed) resource::InvalidateFolderListings();
  if (!path.empty() && (vm::Given(6) || vm::Given(7))) {
    // Parameters come from id 8; the launch waits unless id 6 is given, so id 7 alone waits for
    // the program.
    Launch(path, TextArgument(8), !vm::Given(6));
  }
  return 0;
}

int8_t CmdFileList() {
  if (vm::FetchArguments(kFileList) != 0) return -1;
  int name_id = -1;
  // The name comes from the highest given id of 0 to 3, while the query below takes the lowest
  // given id of 4 to 6.
  for (int id = 0; id <= 3; ++id) {
    if (vm::Given(id)) name_id = id;
  }
  int query = 0;
  for (int id = 4; id <= 6 && !query; ++id) {
    if (vm::Given(id)) query = id;
  }
  // Without a name, a query or an output variable in id 7, the command does nothing and still
  // succeeds.
  if (name_id < 0 || !query || !vm::Given(7)) return 0;
  vm::OutputVariableRef out = vm::OutputVariable(vm::Given(7));
  std::string name = resource::LowerAsciiName(TextArgument(name_id));
  resource::InvalidateFolderListings();  // see ReadTextFile
  if (query == 4) {
    // With id 0 the name is a folder: the existence query asks whether a loose directory of that
    // name exists.
    if (name_id == 0) {
      std::string host = resource::FindLooseFile(name);
      StoreFlag(out, !host.empty() && platform::IsDirectory(host));
      return 0;
    }
    // Ids 1, 2 and 3 select the any, image and sound probe modes.
    static const resource::ProbeMode kModes[] = {
        resource::ProbeMode::kAny, resource::ProbeMode::kImage, resource::ProbeMode::kSound};
    resource::FileRequest request;
    std::string found;
    int rc =
        resource::FindResourceFile(&request, &found, name, static_cast<int>(kModes[name_id - 1]));
    // Resource names are relative to the game folder; a file named by the absolute form of the
    // save, user-data or documents folder that scripts read from system variables is found as a
    // loose file there, as the size query finds it.
    if (rc > 0 && name_id == 1) {
      const std::string host = resource::FindLooseFile(name);
      rc = !host.empty() && platform::IsRegularFile(host) ? 0 : rc;
    }
    StoreFlag(out, rc == 0);
    return 0;
  }
  if (query == 5) {
    uint64_t size = 0;
    // Only id 1 names have a size, read from a loose regular file; every other case stores 0.
    if (name_id == 1) {
      std::string host = resource::FindLooseFile(name);
      if (host.empty() || !platform::RegularFileSize(host, &size)) size = 0;
    }
    if (out.element >= 0) vm::StoreInteger(out, static_cast<int64_t>(size));
    return 0;
  }
  // The remaining query (id 6) asks for the associated program: a folder name (id 0) stores an
  // empty string.
  if (name_id == 0) {
    StoreTextOrZero(out, "");
    return 0;
  }
  std::string host = resource::FindLooseFile(name);
  std::string program = host.empty() ? "" : platform::AssociatedProgram(host);
  std::string text = platform::Utf8ToCp932Lossy(program);
  // A single trailing space is dropped from the converted program name.
  if (!text.empty() && text.back() == ' ') text.pop_back();
  StoreTextOrZero(out, text);
  return 0;
}

}  // namespace

// Binds the five file command handlers; RegisterSubsystems calls this after resetting the command
// table.
void RegisterFileCommands() {
  vm::RegisterCommand(CommandId::FILEREAD, CmdFileRead);
  vm::RegisterCommand(CommandId::FILEINFO, CmdFileInfo);
  vm::RegisterCommand(CommandId::FILE, CmdFile);
  vm::RegisterCommand(CommandId::FILELIST, CmdFileList);
  vm::RegisterCommand(CommandId::FILECACHE, CmdFileCache);
}

}  // namespace corvane::file_commands
