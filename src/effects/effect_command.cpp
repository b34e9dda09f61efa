// CGEFFECT: one image operation on a layer, chosen by which selector argument the instruction
// gives (the lowest selector id wins when several are given). The command names a source layer
// and up to three further layers (created as empty layers when missing), checks the level
// against the selector's range, works out the rectangle, and hands the run to the operation's
// family.
#include <algorithm>
#include <limits>
#include <string>

#include "effects/effect_commands.h"
#include "effects/effect_run.h"
#include "layer/compose.h"
#include "layer/dirty_rect.h"
#include "layer/layer_arguments.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "runtime/diag.h"
#include "script/vm/command_api.h"

namespace corvane::effects {
namespace {

constexpr int kCgEffect = vm::Number(script::CommandId::CGEFFECT);

constexpr runtime::ErrorId kErrorWholeTransform = 101282;
constexpr runtime::ErrorId kErrorWholeMosaic = 101283;
constexpr runtime::ErrorId kErrorWholeScatter = 101284;
constexpr runtime::ErrorId kErrorNeedsDestination = 101296;
constexpr runtime::ErrorId kErrorSwap = 101297;

// How an operation reads the rectangle arguments.
enum class RectUse {
  kClamped,    // a rectangle of the source, clamped to it
  kUnclamped,  // scaling: may reach outside the source; pastes: a position on the destination
};

struct Selector {
  int id;
  int8_t (*run)(EffectRun&);
  int64_t min = 1, max = 0;  // the level's range; min > max: not checked
  RectUse rect = RectUse::kClamped;
  runtime::ErrorId whole_only = 0;  // the error for a rectangle, when the operation refuses one
};

constexpr int64_t kUnchecked = 1, kUncheckedMax = 0;

int8_t NotAvailable(EffectRun&) {
  return vm::ReportCommandNotAvailable(kCgEffect);
}

// The selectors in the order they are looked for.
constexpr Selector kSelectors[] = {
    {24, RunScale, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {25, RunScale, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {26, RunScale, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {27, RunScale, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {28, RunScale, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {29, RunTransform, kUnchecked, kUncheckedMax, RectUse::kClamped, kErrorWholeTransform},
    {30, RunTransform, kUnchecked, kUncheckedMax, RectUse::kClamped, kErrorWholeTransform},
    {31, RunRectOperation, 0, 256},
    {32, RunRectOperation, 0, 0xFFFFFF},
    {33, RunRectOperation, 0, 0xFFFFFF},
    {34, RunPaste, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {35, RunPaste, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {36, RunPaste, 0, 255, RectUse::kUnclamped},
    {38, RunMask, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {39, RunMask, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {40, RunCrop, 0, 15},
    {41, RunMargins, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {42, RunRectOperation, 0, 256},
    {43, RunRectOperation, 0, 256},
    {44, RunRectOperation, 0, 1},
    {45, RunRectOperation, 0, 1},
    {46, RunRectOperation, 0, 256, RectUse::kClamped, kErrorWholeMosaic},
    {47, RunRectOperation, 0, 256},
    {48, RunRectOperation, 0, 256},
    {49, RunRectOperation, 0, 256},
    {50, RunRectOperation, 0, 256},
    {51, RunRectOperation, 0, 256},
    {52, RunRectOperation, 0, 256},
    {53, RunRectOperation, kUnchecked, kUncheckedMax, RectUse::kClamped, kErrorWholeScatter},
    {54, RunRectOperation},
    {55, RunRectOperation},
    {56, RunRectOperation},
    {57, RunRectOperation, 0, 1},
    {58, RunRectOperation, 0, 0xFFFFFF},
    {59, RunRectOperation, 0, 255},
    {60, RunRectOperation, 0, 0xFFFFFF},
    {61, RunRectOperation, 0, image::kMaxImageSide},
    {62, RunRectOperation},
    {63, RunText, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {64, RunText, kUnchecked, kUncheckedMax, RectUse::kUnclamped},
    {65, RunCopy},
    {66, RunCopy},
    {67, RunSwap, kUnchecked, kUncheckedMax, RectUse::kClamped, kErrorSwap},
    {68, RunSwap, kUnchecked, kUncheckedMax, RectUse::kClamped, kErrorSwap},
    {69, NotAvailable},
    {70, NotAvailable},
};

const Selector* FindSelector() {
  for (const Selector& s : kSelectors) {
    if (layer::IsGiven(s.id)) return &s;
  }
  return nullptr;
}

constexpr int64_t kHundred = 100;

// A rectangle side: the 1/100-pixel argument when given, else the pixel argument.
bool RectSide(int id, int fine_id, int64_t* out) {
  if (layer::IsGiven(fine_id)) {
    *out = layer::IntegerArgument(fine_id) / kHundred;
    return true;
  }
  if (layer::IsGiven(id)) {
    *out = layer::IntegerArgument(id);
    return true;
  }
  return false;
}

void ReadRectangle(EffectRun& run, RectUse use) {
  const layer::Layer& source = run.source();
  const int64_t w = source.basePixels.width(), h = source.basePixels.height();
  const int ids[4][2] = {
      {kLeft, kLeftFine}, {kTop, kTopFine}, {kRight, kRightFine}, {kBottom, kBottomFine}};
  int64_t* raw[4] = {&run.raw_left, &run.raw_top, &run.raw_right, &run.raw_bottom};
  const int64_t defaults[4] = {0, 0, w, h};
  for (int i = 0; i < 4; ++i) {
    run.raw_given[i] = RectSide(ids[i][0], ids[i][1], raw[i]);
    if (!run.raw_given[i]) *raw[i] = defaults[i];
    run.rect_given |= run.raw_given[i];
  }
  // Sides are kept within what a buffer can hold, so widths never overflow.
  constexpr int64_t kFar = int64_t{1} << 30;
  auto side = [&](int64_t v, int64_t limit) {
    return static_cast<int32_t>(use == RectUse::kClamped ? std::clamp<int64_t>(v, 0, limit)
                                                         : std::clamp<int64_t>(v, -kFar, kFar));
  };
  run.rect = {side(run.raw_left, w), side(run.raw_top, h), side(run.raw_right, w),
              side(run.raw_bottom, h)};
}

bool CheckLevel(const Selector& s, EffectRun& run) {
  if (s.min > s.max) return true;
  if (run.level >= s.min && run.level <= s.max) return true;
  runtime::ReportScriptError(layer::kErrorOutOfRange, true,
                             {CommandName(), ArgumentName(kLevel), run.level, s.min, s.max});
  return false;
}

// The layer of argument `id` (with its number argument): found, or created as an empty layer.
// False after an error was reported (a bad name, a layer set, no memory).
bool FurtherLayer(int id, int number_id, ObjectNode** out) {
  *out = nullptr;
  if (!layer::IsGiven(id)) return true;
  const int64_t number = layer::IntegerArgument(number_id);
  const bool numbered = layer::IsGiven(number_id);
  NormalisedPath name;
  if (!layer::NormaliseLayerName(layer::TextArgument(id), numbered ? &number : nullptr,
                                 CommandName(), &name)) {
    return false;
  }
  if (name.is_group) {
    runtime::ReportScriptError(layer::kErrorLayerNeeded, true, {CommandName(), name.path});
    return false;
  }
  ObjectNode* node = layer::FindLayer(name);
  if (!node) node = layer::CreateLayerNode(name, numbered ? number : 0);
  *out = node;
  return node != nullptr;
}

// A layer set read by an operation is first composed from its children into its own buffer.
bool RecomposeSet(ObjectNode* node) {
  layer::MarkLayerDirty(node);
  layer::RedrawNeeded() = true;
  return layer::RecomposeLayerSet(node, -1, runtime::ActiveRenderWorkers());
}

bool ResolveSource(EffectRun& run) {
  const int64_t number = layer::IntegerArgument(kSourceNumber);
  NormalisedPath name;
  if (!layer::NormaliseLayerName(layer::TextArgument(kSourceName),
                                 layer::IsGiven(kSourceNumber) ? &number : nullptr, CommandName(),
                                 &name)) {
    return false;
  }
  run.source_node = layer::FindLayer(name);
  if (!run.source_node && vm::CommandErrorSwitch(kCgEffect) != 0) {
    runtime::ReportScriptError(layer::kErrorNoSuchLayer, true, {CommandName(), name.path});
    return false;
  }
  return true;
}

bool IsSwap(const Selector& s) {
  return s.run == RunSwap;
}

}  // namespace

layer::Layer& EffectRun::source() const {
  return *layer::LayerOf(source_node);
}

layer::Layer* EffectRun::dest() const {
  return layer::LayerOf(dest_node);
}

std::string_view CommandName() {
  return script::CommandName(kCgEffect);
}

std::string_view ArgumentName(int id) {
  return script::ArgumentName(kCgEffect, id);
}

bool AllocateResult(image::PixelBuffer& buffer, int64_t width, int64_t height,
                    std::string_view name) {
  if (width > image::kMaxImageSide || height > std::numeric_limits<int32_t>::max()) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                SafeFormat(Sjis(layer::kMessageTooWide), {width, height}).c_str());
    runtime::ReportScriptError(layer::kErrorOutOfMemory);
    return false;
  }
  if (!buffer.Resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                SafeFormat(Sjis(layer::kMessageBufferFailed), {name, width, height}).c_str());
    runtime::ReportScriptError(layer::kErrorBufferOutOfMemory, true, {name});
    return false;
  }
  return true;
}

void MarkChanged(ObjectNode* node) {
  const layer::Layer& l = *layer::LayerOf(node);
  layer::MarkDirty(node, layer::WholeArea(l.width, l.height));
  layer::RedrawNeeded() = true;
}

void ReplaceImage(ObjectNode* node, image::PixelBuffer&& pixels, uint8_t has_alpha) {
  layer::Layer& l = *layer::LayerOf(node);
  MarkChanged(node);  // where the old picture was
  l.basePixels = std::move(pixels);
  l.adjustedPixels.reset();
  l.pixels = &l.basePixels;
  l.width = l.loadedWidth = l.basePixels.width();
  l.height = l.loadedHeight = l.basePixels.height();
  l.hasAlpha = has_alpha;
  MarkChanged(node);
}

int8_t CmdCgEffect() {
  if (vm::FetchArguments(kCgEffect) != 0) return -1;
  if (!layer::IsGiven(kSourceName)) return 0;
  EffectRun run;
  if (!ResolveSource(run)) return -1;
  if (!run.source_node) return 0;
  if (!FurtherLayer(kDestName, kDestNumber, &run.dest_node) ||
      !FurtherLayer(kThirdName, kThirdNumber, &run.third_node)) {
    return -1;
  }
  ObjectNode* fourth = nullptr;
  if (!FurtherLayer(kFourthName, kFourthNumber, &fourth)) return -1;
  const Selector* selector = FindSelector();
  if (!selector) return 0;
  run.selector = selector->id;
  run.selector_value = layer::IntegerArgument(selector->id);
  run.level = layer::IntegerArgument(kLevel);
  run.value = layer::IntegerArgument(kValue);
  if (!CheckLevel(*selector, run)) return -1;
  if (!IsSwap(*selector) && run.source_node->is_group && !RecomposeSet(run.source_node)) {
    return -1;
  }
  ReadRectangle(run, selector->rect);
  if (selector->whole_only != 0 && run.rect_given) {
    runtime::ReportScriptError(selector->whole_only, true,
                               {CommandName(), ArgumentName(selector->id)});
    return -1;
  }
  return selector->run(run);
}

void RegisterEffectCommands() {
  vm::RegisterCommand(vm::CommandId::CGEFFECT, CmdCgEffect);
  RegisterFrameSetCommands();
}

}  // namespace corvane::effects
