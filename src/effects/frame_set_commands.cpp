// CGFRAMESET attaches a frame-set file to a layer and shows one of its frames, CGFRAMESETDEL
// releases the set, CGFRAMESETINFO reads its frame count or one of its three header values.
// The whole file stays with the layer; showing a frame decodes its JPEGs into the layer.
#include <string>
#include <vector>

#include "base/safe_format.h"
#include "effects/effect_commands.h"
#include "image/frame_set.h"
#include "layer/dirty_rect.h"
#include "layer/layer_arguments.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "resource/game_files.h"
#include "resource/game_names.h"
#include "runtime/diag.h"
#include "script/vm/command_api.h"

namespace corvane::effects {
namespace {

constexpr int kCgFrameSet = vm::Number(script::CommandId::CGFRAMESET);
constexpr int kCgFrameSetDel = vm::Number(script::CommandId::CGFRAMESETDEL);
constexpr int kCgFrameSetInfo = vm::Number(script::CommandId::CGFRAMESETINFO);

constexpr runtime::ErrorId kErrorBadContents = 104070;  // name, reason

// Argument ids shared by the three frame-set commands; CGFRAMESETINFO takes its target variable
// from id 2 and its selectors from ids 3 to 6.
enum FrameSetArgument : int { kName = 0, kNumber = 1, kFile = 2, kFrame = 3 };
enum FrameSetInfoArgument : int { kInfoVariable = 2, kInfoCount = 3, kInfoA = 4 };

// The layer an instruction names; reports 101250 when it does not exist.
ObjectNode* NamedLayer(int command) {
  // The number argument is read even when absent; only a given number is passed on, as a pointer.
  const int64_t number = layer::IntegerArgument(kNumber);
  NormalisedPath name;
  if (!layer::NormaliseLayerName(layer::TextArgument(kName),
                                 layer::IsGiven(kNumber) ? &number : nullptr,
                                 script::CommandName(command), &name)) {
    // Null here too: callers return -1 either way, so both a bad name and a missing layer end the
    // instruction.
    return nullptr;
  }
  ObjectNode* node = layer::FindLayer(name);
  if (!node) {
    runtime::ReportScriptError(layer::kErrorNoSuchLayer, true,
                               {script::CommandName(command), name.path});
  }
  return node;
}

bool LoadFrameSet(layer::Layer& l) {
  const std::string name =
      resource::LowerAsciiName(resource::ReplaceSingleByte(layer::TextArgument(kFile), '/', '\\'));
  // The old set is released before the read, so a file that cannot be read or parsed leaves the
  // layer with no frame set at all.
  l.frameSet.reset();
  std::vector<uint8_t> file;
  if (!resource::ReadGameFileOrReport(name, &file)) return false;
  auto set = std::make_unique<image::FrameSet>();
  std::string why;
  // The file's bytes move into the parser; on failure `why` holds the reason reported with the
  // name.
  if (!image::ParseFrameSet(std::move(file), set.get(), &why)) {
    runtime::ReportSystemError(kErrorBadContents, true, {name, why});
    return false;
  }
  l.frameSet = std::move(set);
  return true;
}

void ShowTooWide(int64_t width, int64_t height) {
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
              SafeFormat(Sjis(layer::kMessageTooWide), {width, height}).c_str());
}

// Shows frame `index` (clamped to the set). A frame that cannot be decoded leaves what was
// decoded of it; a frame too wide or without memory reports 100010.
bool ShowFrame(ObjectNode* node, int64_t index) {
  layer::Layer& l = *layer::LayerOf(node);
  // Without an attached set a frame request is ignored and counts as success.
  if (!l.frameSet) return true;
  // Marked before decoding so that a frame of a different size also redraws what the previous
  // picture covered.
  layer::MarkDirty(node, layer::WholeArea(l.width, l.height));  // the old area
  // Any alpha header value other than 1 counts as no alpha.
  l.hasAlpha = l.frameSet->alpha == 1 ? 1 : 0;
  l.adjustedPixels.reset();
  // Any adjusted copy is dropped so the layer shows its base pixels, which the decoder writes
  // into.
  l.pixels = &l.basePixels;
  bool resized = false;
  int32_t width = 0, height = 0;
  const image::FrameStatus status =
      image::DecodeFrame(*l.frameSet, index, l.basePixels, &resized, &width, &height);
  // The layer's sizes follow the decoder only when it reports a resize; width and height are also
  // what the error messages show.
  if (resized) {
    l.width = l.loadedWidth = width;
    l.height = l.loadedHeight = height;
  }
  layer::MarkDirty(node, layer::WholeArea(l.width, l.height));
  layer::RedrawNeeded() = true;
  // Statuses other than too wide and no memory, including a partly decoded frame, end
  // successfully.
  switch (status) {
    case image::FrameStatus::kTooWide:
      ShowTooWide(width, height);
      runtime::ReportScriptError(layer::kErrorOutOfMemory);
      return false;
    case image::FrameStatus::kNoMemory:
      ShowMessage(
          "", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
          SafeFormat(Sjis(layer::kMessageBufferFailed), {node->name, width, height}).c_str());
      runtime::ReportScriptError(layer::kErrorOutOfMemory);
      return false;
    default:
      return true;
  }
}

}  // namespace

int8_t CmdCgFrameSet() {
  if (vm::FetchArguments(kCgFrameSet) != 0) return -1;
  ObjectNode* node = NamedLayer(kCgFrameSet);
  if (!node) return -1;
  // Loading comes before showing, so one instruction can attach a file and show a frame of it;
  // asking for a frame with no set loaded does nothing.
  if (layer::IsGiven(kFile) && !LoadFrameSet(*layer::LayerOf(node))) return -1;
  if (layer::IsGiven(kFrame) && !ShowFrame(node, layer::IntegerArgument(kFrame))) return -1;
  return 0;
}

int8_t CmdCgFrameSetDel() {
  if (vm::FetchArguments(kCgFrameSetDel) != 0) return -1;
  // Without a layer name the instruction does nothing and succeeds.
  if (!layer::IsGiven(kName)) return 0;
  ObjectNode* node = NamedLayer(kCgFrameSetDel);
  if (!node) return -1;
  layer::LayerOf(node)->frameSet.reset();
  return 0;
}

int8_t CmdCgFrameSetInfo() {
  if (vm::FetchArguments(kCgFrameSetInfo) != 0) return -1;
  ObjectNode* node = NamedLayer(kCgFrameSetInfo);
  if (!node) return -1;
  int selector = 0;
  // The lowest given id among 3 (frame count) and 4 to 6 (header values) wins; for example, with
  // ids 5 and 6 both given, 5 is chosen and reads values[1].
  for (int id = kInfoCount; id <= kInfoCount + 3 && selector == 0; ++id) {
    if (layer::IsGiven(id)) selector = id;
  }
  if (selector == 0) return 0;
  const image::FrameSet* set = layer::LayerOf(node)->frameSet.get();
  int64_t value = 0;
  // A layer without a frame set stores 0.
  if (set) {
    value = selector == kInfoCount ? int64_t{set->count} : int64_t{set->values[selector - kInfoA]};
  }
  // The result goes to the variable given at id 2; a failed store ends the instruction with -1.
  return vm::StoreIntegerAt(vm::Given(kInfoVariable), value) ? 0 : -1;
}

// Called from RegisterEffectCommands, so these bindings are made again whenever the effect
// commands are.
void RegisterFrameSetCommands() {
  vm::RegisterCommand(vm::CommandId::CGFRAMESET, CmdCgFrameSet);
  vm::RegisterCommand(vm::CommandId::CGFRAMESETDEL, CmdCgFrameSetDel);
  vm::RegisterCommand(vm::CommandId::CGFRAMESETINFO, CmdCgFrameSetInfo);
}

}  // namespace corvane::effects
