/*
 * Runs the SAVE, LOAD and SAVEBUFCLEAR commands. SAVE builds a block from a layer, a variable or a
 * group of variables and keeps it pending under its block number. Then a slot argument packs the
 * pending blocks into an in-memory slot, a name writes them into a save file, and slot 99999 packs
 * all slots into the archive block. LOAD finds one block in a file or a slot and restores it into
 * a layer, a variable or a group's variables. Pending blocks and slots live in one process-wide
 * state that ResetSaveState replaces.
 */
#include "save/save_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/dbcs.h"
#include "layer/dirty_rect.h"
#include "layer/layer_pixels.h"
#include "layer/layer_tree.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/game_files.h"
#include "runtime/diag.h"
#include "runtime/engine_settings.h"
#include "save/save_folder.h"
#include "script/vm/command_api.h"

namespace corvane::save {
namespace {

constexpr int kSave = Number(script::CommandId::SAVE);
constexpr int kLoad = Number(script::CommandId::LOAD);
constexpr int kSaveBufClear = Number(script::CommandId::SAVEBUFCLEAR);

// Argument ids shared by SAVE and LOAD; SAVE's group selectors follow.
enum Argument : int {
  kName = 0,
  kSlot = 1,
  kDno = 2,
  kVariable = 3,
  kLayer = 4,
  kLayerNumber = 5,
  // Ids 6..17 are twelve selectors: selector id gives variable type (id - 6) / 4 + 1, from 1 to 3,
  // and scope (id - 6) % 4 + 1, from 1 to 4.
  kFirstGroupSelector = 6,
  kLastGroupSelector = 17,
};

// Given to SAVE as the slot, this number stores the archive of every slot instead of filling a
// slot.
constexpr int64_t kArchiveSlot = 99999;
constexpr size_t kMaxNameCharacters = 32;
// The least capacity a slot's buffer is given when it is filled, whatever the size of its content.
constexpr size_t kMinSlotCapacity = 51200;

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
constexpr runtime::ErrorId kErrorOutOfRange = 101000;
constexpr runtime::ErrorId kErrorNoSuchLayer = 101250;
constexpr runtime::ErrorId kErrorLayerNeeded = 101291;
constexpr runtime::ErrorId kErrorCannotOpen = 102100;
constexpr runtime::ErrorId kErrorNoBlock = 102110;
constexpr runtime::ErrorId kErrorWrongType = 102120;
constexpr runtime::ErrorId kErrorCannotWrite = 102140;
constexpr runtime::ErrorId kErrorNameBackslash = 102150;
constexpr runtime::ErrorId kErrorNameTooLong = 102160;
constexpr runtime::ErrorId kErrorBlockPending = 102170;
constexpr runtime::ErrorId kErrorNotSaveData = 108030;
constexpr runtime::ErrorId kErrorVersion = 108040;
constexpr runtime::ErrorId kErrorLayerInVariable = 108050;
constexpr runtime::ErrorId kErrorDataTooLarge = 108070;
constexpr runtime::ErrorId kErrorDimensionCount = 108080;
constexpr runtime::ErrorId kErrorDimensions = 108090;
constexpr runtime::ErrorId kErrorNoLayer = 108100;
constexpr runtime::ErrorId kErrorLayerRecord = 108110;
constexpr runtime::ErrorId kErrorDamagedData = 900000;

// Messages shown in a box with an empty caption (UTF-8 here, shown through Sjis()).
constexpr char kMessageDamagedFile[] =
    "※不正セーブファイルの可能性※\r\n\r\n[%s]\r\n\r\nこのままこのセーブファイルを読み込むと、"
    "予期せぬ動作をおこなう恐れがあります。\r\n読み込みを強制的に中断します。";
constexpr char kMessageBadDno[] = "( DNO = %d ) 不正なDNO番号を検出しました。";
constexpr char kMessageOutOfMemory[] = "メモリ不足です.";
constexpr char kMessageCompression[] = "圧縮エラー.";
constexpr char kMessageLoadMemory[] = "[Load]メモリ不足エラーです。";
constexpr char kMessageLoadMemorySlot[] = "[Load]メモリ不足エラーです。VAL_ID=%d :%u, %u";
constexpr char kMessageSnappyFailed[] = "Snp Uncompress Error.";
constexpr char kMessageZlibFailed[] = "Uncompress Error.";
constexpr char kMessageArchiveFailed[] = "Load Error.";
constexpr char kMessageTooWide[] = "ＣＧサイズが大きすぎます。X=%d, Y=%d";

// pending holds one buffer per block number 0..kMaxDno, and an empty buffer means nothing is
// pending under that number. slots holds the kSlotCount memory slots.
struct SaveState {
  PendingBlocks pending = PendingBlocks(kMaxDno + 1);
  SlotContents slots = SlotContents(kSlotCount);
};

SaveState g_state;
// Called after each layer LOAD restores, when set.
LayerRestoredHook g_layer_restored = nullptr;

// The converted text goes in as the argument of "%s", so a '%' inside it is shown as it is.
// ShowDamaged instead uses its message as the format, with the path as the argument.
void ShowBox(const char* utf8_format) {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
              Sjis(utf8_format).c_str());
}

// The warning that a save file looks forged or broken; `where` is its path, or "" for a slot.
void ShowDamaged(const std::string& where) {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kWarning,
              Sjis(kMessageDamagedFile).c_str(), where.c_str());
}

std::string_view CommandName(int command) {
  return script::CommandName(command);
}

// Swapping with a fresh buffer gives the memory back, where clearing would keep the capacity.
void DiscardPending() {
  for (Bytes& b : g_state.pending) Bytes().swap(b);
}

// The error number and its text as the scripts' error texts give them: the numbering of the
// Windows C runtime, whose texts the command definition file carries for 0..36; numbers it does
// not have keep the host's number and text.
void ReportWriteFailure(int command, const std::string& file, int host_errno) {
  // Example: ENAMETOOLONG becomes 38, which is above 36, so its text comes from strerror; EDEADLK
  // becomes 36 and takes the definition file's text 36.
  int number = host_errno;
  if (host_errno == EDEADLK) number = 36;
  if (host_errno == ENAMETOOLONG) number = 38;
  std::string text;
  // Numbers 15 and 26 always take the host's text.
  if (number >= 0 && number <= 36 && number != 15 && number != 26) {
    text = std::string(script::ErrnoText(number));
  }
  // Also used when ErrnoText gives an empty text for a number in range.
  if (text.empty()) text = std::strerror(host_errno);
  runtime::ReportScriptError(kErrorCannotWrite, true,
                             {CommandName(command), file, int64_t{number}, text});
}

// --- Arguments ------------------------------------------------------------------------------

// The layer of ids 4 and 5; nullptr after reporting (or when none is given: *given false).
ObjectNode* ResolveLayer(int command, bool* given, NormalisedPath* name) {
  *given = vm::Given(kLayer) != 0;
  // The number is read even when id 5 is absent, but it is passed on only when id 5 was given.
  if (!*given) return nullptr;
  const int64_t number = vm::Integer(vm::Given(kLayerNumber));
  if (!layer::NormaliseLayerName(vm::Text(vm::Given(kLayer)),
                                 vm::Given(kLayerNumber) ? &number : nullptr, CommandName(command),
                                 name)) {
    return nullptr;
  }
  ObjectNode* node = layer::FindLayer(*name);
  if (!node) {
    runtime::ReportScriptError(kErrorNoSuchLayer, true, {CommandName(command), name->path});
  }
  return node;
}

struct SavePath {
  std::string name;  // code page 932, as the scripts' messages show it
  std::string host;  // UTF-8
};

// Without a host path for the current save folder, the game folder's "save/" subfolder is used.
std::string SaveFolderHost() {
  const SaveFolder& folder = CurrentSaveFolder();
  if (!folder.host_path.empty()) return folder.host_path;
  return platform::JoinPath(resource::GameFolder(), "save/");
}

// The file of id 0. False after reporting 102160 or 102150.
bool BuildSavePath(int command, SavePath* out) {
  // A name that cannot be converted to UTF-8 still returns true with an empty host path. SAVE then
  // reports EINVAL, and LOAD reports that it cannot open the file.
  switch (SaveFileName(vm::Text(vm::Given(kName)), &out->name)) {
    case NameCheck::kTooLong:
      runtime::ReportScriptError(kErrorNameTooLong, true, {CommandName(command), out->name});
      return false;
    case NameCheck::kBackslash:
      runtime::ReportScriptError(kErrorNameBackslash, true, {CommandName(command), out->name});
      return false;
    case NameCheck::kOk:
      break;
  }
  std::string utf8;
  out->host = platform::Cp932ToUtf8(out->name, &utf8) ? SaveFolderHost() + utf8 : "";
  return true;
}

// The slot of id 1 (0..499). False after reporting a number outside the slots.
bool SlotArgument(int command, int64_t slot) {
  if (slot >= 0 && slot < kSlotCount) return true;
  runtime::ReportScriptError(
      kErrorOutOfRange, true,
      {CommandName(command), script::ArgumentName(command, kSlot), slot, 0, kSlotCount - 1});
  return false;
}

VariableContents ContentsOf(const vm::VariableView& v) {
  return {v.type, v.dim_count, v.dims, v.element_count, v.ints, v.reals, v.texts};
}

// --- SAVE -----------------------------------------------------------------------------------

bool BuildLayerBlockFrom(const layer::Layer& source, Bytes* block) {
  // A failed allocation while building the payload returns false, which SAVE shows as the
  // out-of-memory box.
  const image::PixelBuffer& pixels = source.basePixels;
  Bytes payload;
  try {
    BuildLayerPayload(pixels.width(), pixels.height(), pixels.data(), &payload);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return BuildLayerBlock(payload, block);
}

// A variable block from the reference of id 3; an empty block when it names nothing to save.
bool BuildVariableBlockFrom(const vm::OutputVariableRef& ref, Bytes* block) {
  vm::VariableView view;
  // A variable that is missing or has type 0, or an element outside it, gives true with an empty
  // block. CmdSave stores that empty block, which leaves the block number not pending.
  if (!vm::ViewVariable(ref.number, &view) || view.type == 0) return true;
  if (!ref.whole && (ref.element < 0 || ref.element >= view.element_count)) return true;
  Bytes payload;
  try {
    BuildVariablePayload(ContentsOf(view), ref.whole, ref.element, &payload);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return BuildVariableBlock(static_cast<uint16_t>(ref.number), payload, block);
}

// The group of the highest type and the highest scope among the given selectors: every user
// variable of that type declared with that scope, in number order, each saved whole.
bool BuildGroupBlockFromSelectors(Bytes* block) {
  // Example: selectors 7 and 12 give type max(1, 2) = 2 and scope max(2, 3) = 3.
  int type = 0, scope = 0;
  for (int id = kFirstGroupSelector; id <= kLastGroupSelector; ++id) {
    if (!vm::Given(id)) continue;
    type = std::max(type, (id - kFirstGroupSelector) / 4 + 1);
    scope = std::max(scope, (id - kFirstGroupSelector) % 4 + 1);
  }
  const std::vector<uint8_t> scopes = vm::DeclaredScopes();
  std::vector<Bytes> sub_blocks;
  uint64_t estimate = 0;
  // Numbers from 1000 up to the table's end are scanned. A number past the declared-scope list is
  // skipped, as is one of another type or scope.
  for (int32_t n = 1000; n < vm::VariableTableEnd(); ++n) {
    vm::VariableView view;
    if (!vm::ViewVariable(n, &view) || view.type != type) continue;
    if (static_cast<size_t>(n) >= scopes.size() || scopes[n] != scope) continue;
    Bytes payload, sub;
    try {
      BuildVariablePayload(ContentsOf(view), true, 0, &payload);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!BuildVariableBlock(static_cast<uint16_t>(n), payload, &sub)) return false;
    // The estimate grows only for sub-blocks that were built.
    estimate += EstimatedVariableSize(ContentsOf(view));
    sub_blocks.push_back(std::move(sub));
  }
  // With no matching variable, the group block is still built, from no sub-blocks.
  BuildGroupBlock(sub_blocks, estimate, block);
  return true;
}

bool AnyGroupSelector() {
  for (int id = kFirstGroupSelector; id <= kLastGroupSelector; ++id) {
    if (vm::Given(id)) return true;
  }
  return false;
}

// The memory slot gets the container of the pending blocks 1..1023, replacing its content only
// once the new content is complete.
void FlushToSlot(int64_t slot) {
  // Starts at the first block position and adds each pending block plus 4 bytes. Blocks 1..kMaxDno
  // - 1 go into a slot, while a file takes 1..kMaxDno.
  size_t estimate = kFirstBlockPosition;
  for (int dno = 1; dno <= kMaxDno - 1; ++dno) estimate += g_state.pending[dno].size() + 4;
  Bytes content = BuildContainer(g_state.pending, 1, kMaxDno - 1);
  content.reserve(std::max(kMinSlotCapacity, estimate));
  g_state.slots[slot] = std::move(content);
  DiscardPending();
}

// The whole new file, built in memory: a new container, or the old one with the pending blocks
// appended or merged in. 0 with the bytes; -1 after a report.
int BuildFileContent(const SavePath& path, Bytes* content) {
  // Returns 0 with the content or -1 after a report. Only the kNotFound status starts a new file;
  // every other failure to read reports a write failure.
  std::vector<uint8_t> old;
  int read_error = 0;
  // SIZE_MAX as the prefix length reads the whole file.
  const platform::FileStatus status =
      platform::ReadFilePrefix(path.host, SIZE_MAX, &old, &read_error);
  if (status == platform::FileStatus::kNotFound) {
    *content = BuildContainer(g_state.pending, 1, kMaxDno);
    return 0;
  }
  if (status != platform::FileStatus::kOk) {
    // A file that is there but cannot be read is left as it is, never replaced.
    ReportWriteFailure(kSave, path.name, read_error != 0 ? read_error : EIO);
    return -1;
  }
  switch (CheckContainer(old.data(), old.size())) {
    case ContainerCheck::kBadMagic:
      runtime::ReportScriptError(kErrorNotSaveData);
      return -1;
    case ContainerCheck::kBadVersion:
      runtime::ReportScriptError(kErrorVersion);
      return -1;
    case ContainerCheck::kOk:
      break;
    default:
      ShowDamaged(CurrentSaveFolder().script_path + path.name);
      return -1;
  }
  // When none of the pending numbers is already in the old file's table, the blocks are appended;
  // otherwise they are merged into a new content.
  if (!AnyPendingInTable(old, g_state.pending)) {
    *content = AppendToContainer(old, g_state.pending);
    return 0;
  }
  int64_t bad_dno = 0;
  switch (MergeIntoContainer(old, g_state.pending, content, &bad_dno)) {
    case ContainerCheck::kOk:
      return 0;
    case ContainerCheck::kBadDno:
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                  Sjis(kMessageBadDno).c_str(), static_cast<int>(bad_dno));
      return -1;
    default:
      ShowDamaged(CurrentSaveFolder().script_path + path.name);
      return -1;
  }
}

int FlushToFile(const SavePath& path) {
  // An empty host path comes from a name that could not be converted, and is reported as EINVAL.
  if (path.host.empty()) {
    ReportWriteFailure(kSave, path.name, EINVAL);
    return -1;
  }
  const std::string folder = SaveFolderHost();
  // The save folder is created when missing, and errno is read straight after the failed call,
  // with EACCES when it is 0.
  if (!platform::IsDirectory(folder) && !platform::CreateDirectories(folder)) {
    ReportWriteFailure(kSave, path.name, errno != 0 ? errno : EACCES);
    return -1;
  }
  Bytes content;
  try {
    // Reading the old file and building the new content may throw bad_alloc, which is shown as the
    // out-of-memory box.
    if (BuildFileContent(path, &content) != 0) return -1;
  } catch (const std::bad_alloc&) {
    ShowBox(kMessageOutOfMemory);
    return -1;
  }
  // Content larger than UINT32_MAX bytes is refused with EFBIG before anything is written.
  if (content.size() > UINT32_MAX) {
    ReportWriteFailure(kSave, path.name, EFBIG);
    return -1;
  }
  // Pending blocks are discarded only after a successful write, so a failed write keeps them for
  // another SAVE. Folder listings are invalidated so that later listings see the file.
  if (int error = platform::WriteFileAtomicErrno(path.host, content.data(), content.size())) {
    ReportWriteFailure(kSave, path.name, error);
    return -1;
  }
  resource::InvalidateFolderListings();
  DiscardPending();
  return 0;
}

int8_t CmdSave() {
  // Returns -1 after a report and 0 when done. The layer, variable and name are all checked before
  // the slot decides what happens.
  if (vm::FetchArguments(kSave) != 0) return -1;
  bool layer_given = false;
  NormalisedPath layer_name;
  ObjectNode* node = ResolveLayer(kSave, &layer_given, &layer_name);
  if (layer_given && !node) return -1;
  const vm::OutputVariableRef ref = vm::OutputVariable(vm::Given(kVariable));
  SavePath path;
  if (vm::Given(kName) && !BuildSavePath(kSave, &path)) return -1;

  const bool slot_given = vm::Given(kSlot) != 0;
  const int64_t slot = vm::Integer(vm::Given(kSlot));
  // The archive is built from every slot and left pending under kArchiveDno. The command returns
  // before any flush, so a later SAVE with a name writes it out.
  if (slot_given && slot == kArchiveSlot) {
    Bytes archive;
    try {
      if (!BuildArchiveBlock(g_state.slots, &archive)) {
        ShowBox(kMessageCompression);
        return -1;
      }
    } catch (const std::bad_alloc&) {
      ShowBox(kMessageCompression);
      return -1;
    }
    g_state.pending[kArchiveDno] = std::move(archive);
    return 0;
  }
  if (slot_given && !SlotArgument(kSave, slot)) return -1;

  if (vm::Given(kDno)) {
    const int64_t dno = vm::Integer(vm::Given(kDno));
    if (dno < 1 || dno > kMaxDno) return 0;  // the argument check keeps it in range
    // A block number that is already pending is refused. A flush or SAVEBUFCLEAR empties it first.
    if (!g_state.pending[dno].empty()) {
      runtime::ReportScriptError(kErrorBlockPending, true,
                                 {CommandName(kSave), script::ArgumentName(kSave, kDno), dno});
      return -1;
    }
    Bytes block;
    bool built = true;
    try {
      // Group selectors come first, then a layer, then a variable. With none given, the block
      // stays empty, and so does the pending entry.
      if (AnyGroupSelector()) {
        built = BuildGroupBlockFromSelectors(&block);
      } else if (node) {
        built = BuildLayerBlockFrom(*layer::LayerOf(node), &block);
      } else if (vm::Given(kVariable)) {
        built = BuildVariableBlockFrom(ref, &block);
      }
    } catch (const std::bad_alloc&) {
      built = false;
    }
    if (!built) {
      ShowBox(kMessageOutOfMemory);
      return -1;
    }
    g_state.pending[dno] = std::move(block);
  }

  // A slot wins over a name: with both, only the slot is filled, and the pending blocks are
  // discarded.
  if (slot_given) {
    FlushToSlot(slot);
    return 0;
  }
  // With neither a slot nor a name, the block just stays pending for a later SAVE.
  if (vm::Given(kName)) return static_cast<int8_t>(FlushToFile(path));
  return 0;
}

// --- LOAD -----------------------------------------------------------------------------------

// Where a load reads from: the bytes, and for messages the file's path ("" for a slot).
struct LoadSource {
  const Bytes* data = nullptr;
  bool from_slot = false;
  std::string where;
};

// A codec failure shows the layer codec's message for layer blocks and the other codec's message
// for the rest. Any other failure shows the memory message, with the block sizes for a slot. It
// always returns false, so callers can return its result directly.
bool ReportUnpackFailure(const LoadSource& source, int dno, const FoundBlock& found,
                         UnpackResult result) {
  if (result == UnpackResult::kCodecFailed) {
    ShowBox(found.header.kind == static_cast<uint8_t>(BlockKind::kLayer) ? kMessageZlibFailed
                                                                         : kMessageSnappyFailed);
  } else if (source.from_slot) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                Sjis(kMessageLoadMemorySlot).c_str(), dno, found.header.stored,
                found.header.unpacked);
  } else {
    ShowBox(kMessageLoadMemory);
  }
  return false;
}

// Restores a variable payload into the whole variable or one element of the target. False
// after a report (or the damaged-file box).
bool RestoreVariable(const uint8_t* payload, size_t size, int32_t target, bool whole,
                     int64_t element, const LoadSource& source) {
  // A missing target is read as an empty view of type 0, and the payload's type is checked against
  // that.
  vm::VariableView view;
  if (!vm::ViewVariable(target, &view)) view = vm::VariableView{};
  SavedVariable saved;
  switch (ParseVariablePayload(payload, size, view.type, &saved)) {
    case PayloadCheck::kOk:
      break;
    case PayloadCheck::kWrongType:
      runtime::ReportScriptError(kErrorWrongType);
      return false;
    case PayloadCheck::kBadType:
    case PayloadCheck::kBadDimensions:
      runtime::ReportScriptError(kErrorDamagedData);
      return false;
    case PayloadCheck::kTooLarge:
      runtime::ReportScriptError(kErrorDataTooLarge);
      return false;
    case PayloadCheck::kDamaged:
      ShowDamaged(source.where);
      return false;
  }
  // Restoring the whole variable needs the saved dimensions to match the target's exactly.
  // Restoring one element needs a saved value without dimensions.
  if (whole) {
    if (saved.dim_count != view.dim_count) {
      runtime::ReportScriptError(kErrorDimensionCount);
      return false;
    }
    for (uint32_t d = 0; d < saved.dim_count; ++d) {
      if (saved.dims[d] != view.dims[d]) {
        runtime::ReportScriptError(kErrorDimensions);
        return false;
      }
    }
  } else if (saved.dim_count != 0) {
    runtime::ReportScriptError(kErrorDimensionCount);
    return false;
  }
  // Example: for a whole variable of 10 elements, first is 0 and count is 10, so a number type
  // needs 80 data bytes.
  const int64_t first = whole ? 0 : element;
  const int64_t count = whole ? view.element_count : 1;
  // Types other than 3 are stored as 8 bytes per element. Type 3 is stored as a 4-byte length
  // followed by that many bytes, for each element.
  if (saved.type != 3) {
    if (saved.data_size != static_cast<uint64_t>(count) * 8) {
      ShowDamaged(source.where);
      return false;
    }
    // An element outside the variable takes nothing, as every store into an element.
    vm::WriteNumberElements(target, first, saved.data, count);
    return true;
  }
  size_t at = 0;
  for (int64_t e = first; e < first + count; ++e) {
    // Each element needs 4 bytes for its length, then that many bytes more, within the data. Any
    // shortfall is treated as a damaged file.
    if (saved.data_size - at < 4) {
      ShowDamaged(source.where);
      return false;
    }
    const uint32_t length = LoadU32(saved.data + at);
    at += 4;
    if (length > kMaxSavedTextLength || length > saved.data_size - at) {
      ShowDamaged(source.where);
      return false;
    }
    // Texts end at their first NUL, as every text the scripts hold.
    std::string_view text(reinterpret_cast<const char*>(saved.data + at), length);
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    // An element outside the variable is read but not stored. A failed store ends the load only
    // when it reported an error.
    if (e >= 0 && e < view.element_count && !vm::WriteTextElement(target, e, text) &&
        runtime::AnyErrorReported()) {
      return false;
    }
    at += length;
  }
  return true;
}

// Restores every sub-block of a group into the variable it was saved from, whole.
bool RestoreGroup(const Bytes& payload, const FoundBlock& group, int dno,
                  const LoadSource& source) {
  // Each sub-block carries the number of its own variable, and sub-blocks are restored in order. A
  // failure stops the walk, and the variables already restored keep their new values.
  size_t at = 0;
  for (;;) {
    FoundBlock sub;
    switch (NextSubBlock(payload.data(), payload.size(), &at, group.header.unpacked, &sub)) {
      case SubBlockCheck::kEnd:
        return true;
      case SubBlockCheck::kDamaged:
        ShowDamaged(source.where);
        return false;
      case SubBlockCheck::kOk:
        break;
    }
    Bytes variable;
    const UnpackResult result = UnpackBlockPayload(sub, &variable);
    if (result != UnpackResult::kOk) return ReportUnpackFailure(source, dno, sub, result);
    if (!RestoreVariable(variable.data(), variable.size(), sub.header.variable, true, 0, source)) {
      return false;
    }
  }
}

// Deletes the layer and makes it anew under the same name and order key, with default
// properties and the saved size and pixels.
bool RestoreLayer(ObjectNode* node, const NormalisedPath& name, const Bytes& payload) {
  // Parsing is checked before the old layer is touched, so a bad payload leaves the layer as it
  // was.
  SavedLayer saved;
  switch (ParseLayerPayload(payload.data(), payload.size(), &saved)) {
    case LayerCheck::kOk:
      break;
    case LayerCheck::kTooWide:
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                  Sjis(kMessageTooWide).c_str(), saved.width, saved.height);
      runtime::ReportScriptError(kErrorOutOfMemory);
      return false;
    case LayerCheck::kBadRecordSize:
    case LayerCheck::kDamaged:
      runtime::ReportScriptError(kErrorLayerRecord);
      return false;
  }
  // Read before DeleteLayerNode, which deletes the node; node is not used after that.
  const int64_t order_key = node->order_key;
  // The old layer's area is marked dirty before deletion, so the screen is redrawn where it was.
  layer::MarkLayerDirty(node);
  layer::DeleteLayerNode(node);
  ObjectNode* fresh = layer::CreateLayerNode(name, order_key);
  // If creating the node or its pixels fails, the old layer is already deleted.
  if (!fresh) return false;
  layer::Layer& restored = *layer::LayerOf(fresh);
  if (!layer::AllocateLayerPixels(restored, saved.width, saved.height, name.path)) return false;
  std::memcpy(restored.basePixels.data(), saved.pixels, restored.basePixels.size_bytes());
  restored.loadedWidth = saved.width;
  restored.loadedHeight = saved.height;
  layer::MarkLayerDirty(fresh);
  layer::RedrawNeeded() = true;
  if (g_layer_restored) g_layer_restored();
  return true;
}

// Returns -1 after a report, 0 when restored, and 1 for a group.
int8_t LoadBlock(const LoadSource& source, int dno, ObjectNode* layer_node,
                 const NormalisedPath& layer_name, const vm::OutputVariableRef& ref) {
  FoundBlock found;
  switch (FindBlock(source.data->data(), source.data->size(), dno, &found)) {
    case BlockLookup::kOk:
      break;
    case BlockLookup::kBadMagic:
      runtime::ReportScriptError(kErrorNotSaveData);
      return -1;
    case BlockLookup::kBadVersion:
      runtime::ReportScriptError(kErrorVersion);
      return -1;
    case BlockLookup::kMissing:
      runtime::ReportScriptError(kErrorNoBlock, true,
                                 {CommandName(kLoad), script::ArgumentName(kLoad, kDno)});
      return -1;
    case BlockLookup::kDamaged:
      ShowDamaged(source.where);
      return -1;
  }
  // The archive block is handled before the kind check, and it replaces the slots.
  if (dno == kArchiveDno) {
    // The slots are restored from a copy: the archive may have come from a slot itself.
    const Bytes archive(found.block, found.block + found.size);
    // Restoring fewer than kSlotCount slots counts as a failure.
    if (UnpackArchive(archive.data(), archive.size(), &g_state.slots) < kSlotCount) {
      ShowBox(kMessageArchiveFailed);
      return -1;
    }
    return 0;
  }
  // A kind above kGroup is unknown and treated as a damaged file.
  if (found.header.kind > static_cast<uint8_t>(BlockKind::kGroup)) {
    ShowDamaged(source.where);
    return -1;
  }
  Bytes payload;
  const UnpackResult unpacked = UnpackBlockPayload(found, &payload);
  if (unpacked != UnpackResult::kOk) {
    ReportUnpackFailure(source, dno, found, unpacked);
    return -1;
  }
  const auto kind = static_cast<BlockKind>(found.header.kind);
  if (kind == BlockKind::kGroup) {
    if (!RestoreGroup(payload, found, dno, source)) return -1;
    return 1;  // the task goes on in the next frame
  }
  // With a layer argument, the block must be a layer block. Without one, a layer block is refused,
  // since a variable cannot take it.
  if (layer_node) {
    if (kind != BlockKind::kLayer) {
      runtime::ReportScriptError(kErrorNoLayer);
      return -1;
    }
    return RestoreLayer(layer_node, layer_name, payload) ? 0 : -1;
  }
  if (kind == BlockKind::kLayer) {
    runtime::ReportScriptError(kErrorLayerInVariable);
    return -1;
  }
  return RestoreVariable(payload.data(), payload.size(), ref.number, ref.whole, ref.element, source)
             ? 0
             : -1;
}

int8_t CmdLoad() {
  if (vm::FetchArguments(kLoad) != 0) return -1;
  bool layer_given = false;
  NormalisedPath layer_name;
  ObjectNode* node = ResolveLayer(kLoad, &layer_given, &layer_name);
  if (layer_given && !node) return -1;
  // The layer must be a leaf; a group of that name is refused.
  if (node && node->is_group) {
    runtime::ReportScriptError(kErrorLayerNeeded, true, {CommandName(kLoad), layer_name.path});
    return -1;
  }
  const vm::OutputVariableRef ref = vm::OutputVariable(vm::Given(kVariable));
  const int dno = static_cast<int>(vm::Integer(vm::Given(kDno)));

  LoadSource source;
  Bytes file;
  if (vm::Given(kSlot)) {
    const int64_t slot = vm::Integer(vm::Given(kSlot));
    if (!SlotArgument(kLoad, slot)) return -1;
    source.from_slot = true;
    // A copy: the slot may be replaced while it is read (the archive restores every slot).
    file = g_state.slots[slot];
    source.data = &file;
  } else {
    SavePath path;
    if (!BuildSavePath(kLoad, &path)) return -1;
    // An empty host path and a failed read are both reported as a file that cannot be opened.
    if (path.host.empty() ||
        platform::ReadWholeFile(path.host, &file) != platform::FileStatus::kOk) {
      runtime::ReportScriptError(
          kErrorCannotOpen, true,
          {CommandName(kLoad), script::ArgumentName(kLoad, kName), path.name});
      return -1;
    }
    source.data = &file;
    // Messages show the path as the scripts see it, not the host path.
    source.where = CurrentSaveFolder().script_path + path.name;
  }
  try {
    // bad_alloc anywhere in the load shows the memory message; for a slot the two sizes shown are
    // 0.
    return LoadBlock(source, dno, node, layer_name, ref);
  } catch (const std::bad_alloc&) {
    if (source.from_slot) {
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                  Sjis(kMessageLoadMemorySlot).c_str(), dno, 0u, 0u);
    } else {
      ShowBox(kMessageLoadMemory);
    }
    return -1;
  }
}

// Only pending blocks are dropped; the slots keep their content.
int8_t CmdSaveBufClear() {
  if (vm::FetchArguments(kSaveBufClear) != 0) return -1;
  DiscardPending();
  return 0;
}

// --- System variables -----------------------------------------------------------------------

void ReadSaveFolder(int32_t, int64_t, std::string* out) {
  *out = CurrentSaveFolder().script_path;
}

// Both arguments are ignored; the value comes from the current save folder.
int64_t ReadSaveFolderMode(int32_t, int64_t) {
  return CurrentSaveFolder().mode;
}

int64_t ReadScriptOption(int32_t, int64_t) {
  return runtime::Settings().script_option;
}

}  // namespace

// out is filled even when the name is refused, so that the error message can show it. One-byte
// letters are lowercased, and '/' becomes '\', so both kinds of slash are refused. Characters are
// counted whole, so 32 two-byte characters pass. Example: "Game01" gives "game01.sd", and "x.SD"
// gives "x.sd" with nothing added.
NameCheck SaveFileName(std::string_view given, std::string* out) {
  out->clear();
  size_t characters = 0;
  bool backslash = false;
  for (size_t i = 0; i < given.size();) {
    const size_t length = CharLengthAt(given, i);
    if (length == 1) {
      char c = given[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '/') c = '\\';
      if (c == '\\') backslash = true;
      out->push_back(c);
    } else {
      out->append(given.substr(i, length));
    }
    i += length;
    ++characters;
  }
  // Length is checked before the slash, so a name that is both too long and has a slash reports
  // the length.
  if (characters > kMaxNameCharacters) return NameCheck::kTooLong;
  if (backslash) return NameCheck::kBackslash;
  if (out->size() < 3 || out->compare(out->size() - 3, 3, ".sd") != 0) out->append(".sd");
  return NameCheck::kOk;
}

const Bytes& MemorySlot(int slot) {
  // at() throws std::out_of_range for a slot outside 0..kSlotCount - 1.
  return g_state.slots.at(static_cast<size_t>(slot));
}

void ResetSaveState() {
  // Replaces both pending blocks and slots with new, empty ones.
  g_state = SaveState{};
}

void SetLayerRestoredHook(LayerRestoredHook hook) {
  g_layer_restored = hook;
}

void RegisterSaveCommands() {
  vm::RegisterCommand(vm::CommandId::SAVE, CmdSave);
  vm::RegisterCommand(vm::CommandId::LOAD, CmdLoad);
  vm::RegisterCommand(vm::CommandId::SAVEBUFCLEAR, CmdSaveBufClear);
  // Each binding covers one number, given as both first and last.
  vm::BindSystemTexts(105, 105, ReadSaveFolder);
  vm::BindSystemIntegers(112, 112, ReadSaveFolderMode);
  vm::BindSystemIntegers(121, 121, ReadScriptOption);
}

}  // namespace corvane::save
