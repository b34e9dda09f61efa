// CG: creates a layer or layer set, loads or shares its image and sets its properties. The steps
// run in a fixed order, because later ones see what earlier ones did (a size after a load cuts
// the loaded image; a property of a new layer applies to the new record).
#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "layer/compose.h"
#include "layer/dirty_rect.h"
#include "layer/layer_arguments.h"
#include "layer/layer_commands.h"
#include "layer/layer_messages.h"
#include "layer/layer_pixels.h"
#include "layer/layer_tree.h"
#include "runtime/diag.h"
#include "runtime/render_workers.h"
#include "runtime/run_control.h"
#include "script/vm/command_api.h"

namespace corvane::layer {
namespace {

constexpr int kCg = Number(script::CommandId::CG);

// Argument ids of CG.
enum CgArgument : int {
  kName = 0,
  kNumber = 1,
  kVisible = 2,
  kOpacity = 3,
  kX = 4,
  kY = 5,
  kOrder = 6,
  kSaturation = 7,
  kTone = 8,
  kWidth = 9,
  kHeight = 10,
  kTextureSlot = 24,
  kToTexture = 25,
  kCapture = 26,
  kRedrawNow = 27,
  kXFine = 28,
  kYFine = 29,
  kCrossFadeLayer = 43,
  kImage = 46,
  kShareWith = 47,
  kMask = 48,
  kRuleLayer = 51,
  kRuleLayerNumber = 52,
};

enum class Step { kGoOn, kDone, kFailed };

// What one CG instruction has found and done so far.
struct CgRun {
  NormalisedPath name;
  ObjectNode* node = nullptr;
  bool has_order = false;
  int64_t order = 0;
  bool created = false;
  bool loaded = false;   // an image was loaded by this instruction
  bool changed = false;  // something that can alter the picture
};

std::string_view CommandName() {
  return script::CommandName(kCg);
}

// --- Property table -------------------------------------------------------------------------

constexpr ValueRange kByte{0, 255};
constexpr ValueRange kInt16{std::numeric_limits<int16_t>::min(),
                            std::numeric_limits<int16_t>::max()};
constexpr ValueRange kInt32{std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
constexpr ValueRange kZeroTo256{0, 256};
constexpr ValueRange kZeroToOne{0, 1};
constexpr ValueRange kBlendModes{0, 18};
constexpr ValueRange kToneRange{0, 0x1000000};
// The argument check lets "=" give -1 as a tone.
constexpr ValueRange kToneAssignedRange{-1, 0x1000000};

template <auto Field>
int64_t Get(const Layer& layer) {
  return static_cast<int64_t>(layer.*Field);
}

template <auto Field>
void Set(Layer& layer, int64_t value) {
  using FieldType = std::remove_reference_t<decltype(layer.*Field)>;
  layer.*Field = static_cast<FieldType>(value);
}

// 100 x v in 64 bits, wrapping like script arithmetic instead of overflowing.
int64_t Hundredfold(int64_t value) {
  return static_cast<int64_t>(static_cast<uint64_t>(value) * 100u);
}

// The pixel position and the 1/100-pixel position always agree.
void SetX(Layer& layer, int64_t value) {
  layer.x = value;
  layer.xFine = Hundredfold(value);
}
void SetY(Layer& layer, int64_t value) {
  layer.y = value;
  layer.yFine = Hundredfold(value);
}
void SetXFine(Layer& layer, int64_t value) {
  layer.xFine = value;
  layer.x = value / 100;
}
void SetYFine(Layer& layer, int64_t value) {
  layer.yFine = value;
  layer.y = value / 100;
}

// The script counts upload options from 1; the record keeps the option number.
int64_t GetTextureSlot(const Layer& layer) {
  return layer.textureSlot + 1;
}
void SetTextureSlot(Layer& layer, int64_t value) {
  layer.textureSlot = static_cast<int64_t>(static_cast<uint64_t>(value) - 1u);
}

struct Property {
  int argument;
  ValueRange op_range;   // where "+=", "-=", "*=", "/=" results are clamped
  ValueRange set_range;  // where "=" values are clamped
  int64_t (*get)(const Layer&);
  void (*set)(Layer&, int64_t);
  bool marks_old_area;  // the old picture must be redrawn where the layer was
};

// The picture properties, in the order they are applied.
constexpr Property kPictureProperties[] = {
    {kVisible, kByte, kByte, Get<&Layer::visible>, Set<&Layer::visible>, true},
    {kOpacity, kZeroTo256, kZeroTo256, Get<&Layer::opacity>, Set<&Layer::opacity>, true},
    {kX, kAnyValue, kAnyValue, Get<&Layer::x>, SetX, true},
    {kXFine, kAnyValue, kAnyValue, Get<&Layer::xFine>, SetXFine, true},
    {kY, kAnyValue, kAnyValue, Get<&Layer::y>, SetY, true},
    {kYFine, kAnyValue, kAnyValue, Get<&Layer::yFine>, SetYFine, true},
    {kTone, kToneRange, kToneAssignedRange, Get<&Layer::tone>, Set<&Layer::tone>, false},
    {kSaturation, kZeroTo256, kZeroTo256, Get<&Layer::saturation>, Set<&Layer::saturation>, false},
};

// The rule and blend properties, applied before the texture arguments.
constexpr Property kRuleProperties[] = {
    {50, kZeroTo256, kZeroTo256, Get<&Layer::ruleProgress>, Set<&Layer::ruleProgress>, false},
    {53, kInt16, kInt16, Get<&Layer::ruleSharpness>, Set<&Layer::ruleSharpness>, false},
    {54, kBlendModes, kBlendModes, Get<&Layer::blendMode>, Set<&Layer::blendMode>, false},
    {kTextureSlot, kAnyValue, kAnyValue, GetTextureSlot, SetTextureSlot, false},
    {kToTexture, kByte, kByte, Get<&Layer::textureUploadRequested>,
     Set<&Layer::textureUploadRequested>, false},
};

// The texture properties, applied after the capture switch (arguments 30 to 45 but the
// cross-fade name).
constexpr Property kTextureProperties[] = {
    {30, kAnyValue, kAnyValue, Get<&Layer::scaleX>, Set<&Layer::scaleX>, false},
    {31, kAnyValue, kAnyValue, Get<&Layer::scaleY>, Set<&Layer::scaleY>, false},
    {32, kAnyValue, kAnyValue, Get<&Layer::rotationX>, Set<&Layer::rotationX>, false},
    {33, kAnyValue, kAnyValue, Get<&Layer::rotationY>, Set<&Layer::rotationY>, false},
    {34, kAnyValue, kAnyValue, Get<&Layer::rotationZ>, Set<&Layer::rotationZ>, false},
    {35, kAnyValue, kAnyValue, Get<&Layer::pivotX>, Set<&Layer::pivotX>, false},
    {36, kAnyValue, kAnyValue, Get<&Layer::pivotY>, Set<&Layer::pivotY>, false},
    {37, kAnyValue, kAnyValue, Get<&Layer::emoteOffsetX>, Set<&Layer::emoteOffsetX>, false},
    {38, kAnyValue, kAnyValue, Get<&Layer::emoteOffsetY>, Set<&Layer::emoteOffsetY>, false},
    {39, kAnyValue, kAnyValue, Get<&Layer::spareValue>, Set<&Layer::spareValue>, false},
    {40, kZeroTo256, kZeroTo256, Get<&Layer::auxSaturation>, Set<&Layer::auxSaturation>, false},
    {41, kToneRange, kToneAssignedRange, Get<&Layer::auxTone>, Set<&Layer::auxTone>, false},
    {42, kByte, kByte, Get<&Layer::auxByte>, Set<&Layer::auxByte>, false},
};

constexpr Property kLateProperties[] = {
    {44, kZeroTo256, kZeroTo256, Get<&Layer::crossFadeProgress>, Set<&Layer::crossFadeProgress>,
     false},
    {45, kZeroToOne, kZeroToOne, Get<&Layer::filterOption>, Set<&Layer::filterOption>, false},
};

constexpr Property kTagProperties[] = {
    {56, kAnyValue, kAnyValue, Get<&Layer::tagA>, Set<&Layer::tagA>, false},
    {57, kAnyValue, kAnyValue, Get<&Layer::tagB>, Set<&Layer::tagB>, false},
};

template <size_t N>
void ApplyProperties(CgRun& run, const Property (&table)[N]) {
  Layer& layer = *LayerOf(run.node);
  for (const Property& p : table) {
    if (!IsGiven(p.argument)) continue;
    const int64_t current = p.get(layer);
    const int64_t value = AssignedValue(p.argument, current, p.op_range, p.set_range);
    if (value == current) continue;
    if (p.marks_old_area) MarkLayerDirty(run.node);
    p.set(layer, value);
    run.changed = true;
  }
}

// --- Sizes ----------------------------------------------------------------------------------

// A size from its argument (or the current size when absent). Negative sizes are refused with
// 101010; heights beyond 32 bits are kept at the largest one, which no allocation satisfies.
bool SizeArgument(int id, int32_t current, int32_t* out) {
  if (!IsGiven(id)) {
    *out = current;
    return true;
  }
  const int64_t value = AssignedValue(id, current, kAnyValue, kAnyValue);
  if (value < 0) {
    runtime::ReportScriptError(kErrorTooSmall, true,
                               {CommandName(), script::ArgumentName(kCg, id), value, 0});
    return false;
  }
  *out = static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
  return true;
}

// --- The steps ------------------------------------------------------------------------------

Step ResolveName(CgRun& run) {
  const int64_t number = IntegerArgument(kNumber);
  if (!NormaliseLayerName(TextArgument(kName), IsGiven(kNumber) ? &number : nullptr, CommandName(),
                          &run.name)) {
    return Step::kFailed;
  }
  run.node = FindLayer(run.name);
  return Step::kGoOn;
}

// The order key: argument 6 applied to the current key (1 for a new layer), else the number.
Step ApplyOrder(CgRun& run) {
  if (IsGiven(kOrder)) {
    const int64_t current = run.node ? run.node->order_key : 1;
    run.order = AssignedValue(kOrder, current, {1, kAnyValue.max}, kAnyValue);
    run.has_order = true;
    if (run.node) {
      ReorderLayer(run.node, run.order);
      run.changed = true;
    }
  } else if (IsGiven(kNumber)) {
    run.order = IntegerArgument(kNumber);
    run.has_order = true;
  }
  return Step::kGoOn;
}

// The layer another one shares: it must exist and be a layer, not a set.
ObjectNode* FindShareSource() {
  NormalisedPath source;
  if (!NormaliseLayerName(TextArgument(kShareWith), nullptr, CommandName(), &source)) {
    return nullptr;
  }
  ObjectNode* node = FindLayer(source);
  if (!node) {
    runtime::ReportScriptError(kErrorNoSuchLayer, true, {CommandName(), source.path});
  } else if (node->is_group) {
    runtime::ReportScriptError(kErrorLayerNeeded, true, {CommandName(), source.path});
    return nullptr;
  }
  return node;
}

Step CreateLeaf(CgRun& run) {
  if (!IsGiven(kImage) && !IsGiven(kShareWith)) {
    if (vm::CommandErrorSwitch(kCg) == 0) return Step::kDone;
    runtime::ReportScriptError(kErrorNoLayer, true, {CommandName(), run.name.path});
    return Step::kFailed;
  }
  if (!run.has_order) {
    runtime::ReportScriptError(kErrorNeedsOrder, true, {CommandName(), run.name.path});
    return Step::kFailed;
  }
  ObjectNode* source = nullptr;
  if (IsGiven(kShareWith) && !(source = FindShareSource())) return Step::kFailed;
  run.node = CreateLayerNode(run.name, run.order, source);
  return run.node ? Step::kGoOn : Step::kFailed;
}

Step CreateSet(CgRun& run) {
  if (IsGiven(kImage) || IsGiven(kShareWith)) {
    runtime::ReportScriptError(kErrorSetCannotLoad, true, {CommandName(), run.name.path});
    return Step::kFailed;
  }
  if (!IsGiven(kWidth) || !IsGiven(kHeight) || !run.has_order) return Step::kDone;
  int32_t width = 0, height = 0;
  if (!SizeArgument(kWidth, 1, &width) || !SizeArgument(kHeight, 1, &height)) {
    return Step::kFailed;
  }
  run.node = CreateLayerNode(run.name, run.order);
  if (!run.node) return Step::kFailed;
  if (!AllocateLayerPixels(*LayerOf(run.node), width, height, run.name.path)) {
    DeleteLayerNode(run.node);
    run.node = nullptr;
    return Step::kFailed;
  }
  return Step::kGoOn;
}

Step CreateIfMissing(CgRun& run) {
  if (run.node) return Step::kGoOn;
  const Step step = run.name.is_group ? CreateSet(run) : CreateLeaf(run);
  if (step == Step::kGoOn) run.created = run.changed = true;
  return step;
}

Step LoadImage(CgRun& run) {
  if (!IsGiven(kImage)) return Step::kGoOn;
  if (run.node->is_group) {
    runtime::ReportScriptError(kErrorSetCannotLoad, true, {CommandName(), run.name.path});
    return Step::kFailed;
  }
  MarkLayerDirty(run.node);
  run.changed = true;
  if (!LoadLayerImage(*LayerOf(run.node), TextArgument(kImage))) {
    runtime::QuitFlag() = true;
    RedrawNeeded() = true;
    return Step::kFailed;
  }
  run.loaded = true;
  return Step::kGoOn;
}

Step ApplyMaskLayer(CgRun& run) {
  if (!IsGiven(kMask)) return Step::kGoOn;
  NormalisedPath mask_name;
  if (!NormaliseLayerName(TextArgument(kMask), nullptr, CommandName(), &mask_name)) {
    return Step::kFailed;
  }
  ObjectNode* mask = FindLayer(mask_name);
  if (!mask) {
    runtime::ReportScriptError(kErrorNoSuchLayer, true, {CommandName(), mask_name.path});
    return Step::kFailed;
  }
  if (!ApplyMask(*LayerOf(run.node), *LayerOf(mask))) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                Sjis(kMessageMaskSize).c_str());
    runtime::QuitFlag() = true;
    return Step::kFailed;
  }
  run.changed = true;
  return Step::kGoOn;
}

Step SetRuleLayerName(CgRun& run) {
  if (!IsGiven(kRuleLayer)) return Step::kGoOn;
  std::string name(TextArgument(kRuleLayer));
  if (IsGiven(kRuleLayerNumber)) name += "." + std::to_string(IntegerArgument(kRuleLayerNumber));
  Layer& layer = *LayerOf(run.node);
  name = LimitLayerName(name);
  if (name != layer.ruleLayerName) {
    layer.ruleLayerName = std::move(name);
    run.changed = true;
  }
  return Step::kGoOn;
}

// A layer set gets a new cleared buffer, composed again from its children; an image loaded by
// this instruction is cut or extended. Other layers keep their size.
Step ApplySizes(CgRun& run) {
  if (!IsGiven(kWidth) && !IsGiven(kHeight)) return Step::kGoOn;
  Layer& layer = *LayerOf(run.node);
  if (run.node->is_group) {
    if (run.created) return Step::kGoOn;  // made at this size a moment ago
  } else if (!run.loaded) {
    return Step::kGoOn;
  } else if (!IsGiven(kWidth) || !IsGiven(kHeight)) {
    runtime::ReportScriptError(kErrorResizeNeedsBoth, true, {CommandName(), run.name.path});
    return Step::kFailed;
  }
  int32_t width = 0, height = 0;
  if (!SizeArgument(kWidth, layer.width, &width) || !SizeArgument(kHeight, layer.height, &height)) {
    return Step::kFailed;
  }
  MarkLayerDirty(run.node);
  run.changed = true;
  if (!run.node->is_group) {
    return ResizeImage(layer, width, height, run.name.path) ? Step::kGoOn : Step::kFailed;
  }
  if (!AllocateLayerPixels(layer, width, height, run.name.path)) return Step::kFailed;
  return RecomposeLayerSet(run.node, -1, runtime::ActiveRenderWorkers()) ? Step::kGoOn
                                                                         : Step::kFailed;
}

void SetCapture(CgRun& run) {
  if (!IsGiven(kCapture)) return;
  ObjectNode*& capture = FrameCaptureLayer();
  capture = IntegerArgument(kCapture) != 0 ? run.node : nullptr;
}

void SetCrossFadeLayerName(CgRun& run) {
  if (!IsGiven(kCrossFadeLayer)) return;
  Layer& layer = *LayerOf(run.node);
  std::string name = LimitLayerName(TextArgument(kCrossFadeLayer));
  if (name == layer.crossFadeLayerName) return;
  layer.crossFadeLayerName = std::move(name);
  run.changed = true;
}

Step ApplyLateArguments(CgRun& run) {
  ApplyProperties(run, kRuleProperties);
  SetCapture(run);
  ApplyProperties(run, kTextureProperties);
  SetCrossFadeLayerName(run);
  ApplyProperties(run, kLateProperties);
  if (IsGiven(kRedrawNow) && IntegerArgument(kRedrawNow) != 0) ImmediateRedrawRequested() = true;
  ApplyProperties(run, kTagProperties);
  return Step::kGoOn;
}

Step ApplyPictureProperties(CgRun& run) {
  ApplyProperties(run, kPictureProperties);
  return Step::kGoOn;
}

Step FinishChange(CgRun& run) {
  if (!run.changed) return Step::kGoOn;
  RedrawNeeded() = true;
  MarkLayerDirty(run.node);
  return Step::kGoOn;
}

constexpr Step (*kCgSteps[])(CgRun&) = {
    ResolveName,        ApplyOrder,       CreateIfMissing,        LoadImage,
    ApplyMaskLayer,     SetRuleLayerName, ApplyPictureProperties, ApplySizes,
    ApplyLateArguments, FinishChange,
};

}  // namespace

int8_t CmdCg() {
  if (vm::FetchArguments(kCg) != 0) return -1;
  CgRun run;
  for (Step (*step)(CgRun&) : kCgSteps) {
    switch (step(run)) {
      case Step::kGoOn:
        break;
      case Step::kDone:
        return 0;
      case Step::kFailed:
        // What was already changed must still be shown.
        if (run.changed && run.node) MarkLayerDirty(run.node);
        if (run.changed) RedrawNeeded() = true;
        return -1;
    }
  }
  return 0;
}

}  // namespace corvane::layer
