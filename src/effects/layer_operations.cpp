// The operations between layers: pastes and masks onto the destination, copies into it, swaps
// of two layers, and the text selectors, which the text subsystem draws.
#include <algorithm>
#include <utility>

#include "effects/effect_run.h"
#include "layer/layer_arguments.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "script/vm/command_api.h"
#include "text/effect_text.h"

namespace corvane::effects {
namespace {

constexpr runtime::ErrorId kErrorNeedsDestination = 101296;
constexpr runtime::ErrorId kErrorSwap = 101297;
constexpr int kFontSlotSelector = 63;
constexpr int kDrawTextSelector = 64;
constexpr int64_t kFontSlots = 8;
constexpr int64_t kMaxEdge = 255;

// The destination's pixels, when it has any: a destination made by this command has none yet.
image::PixelBuffer* DestPixels(const EffectRun& run) {
  layer::Layer* dest = run.dest();
  return dest && dest->basePixels.data() ? &dest->basePixels : nullptr;
}

void ForgetAdjusted(layer::Layer& l) {
  l.adjustedPixels.reset();
  l.pixels = &l.basePixels;
}

// What the copying selector takes over besides the pixels: everything that decides how the
// layer is drawn, but not its name, place in the tree or shares.
void CopyProperties(const layer::Layer& from, layer::Layer& to) {
  to.x = from.x;
  to.y = from.y;
  to.xFine = from.xFine;
  to.yFine = from.yFine;
  to.visible = from.visible;
  to.opacity = from.opacity;
  to.saturation = from.saturation;
  to.tone = from.tone;
  to.blendMode = from.blendMode;
  to.ruleLayerName = from.ruleLayerName;
  to.ruleProgress = from.ruleProgress;
  to.ruleSharpness = from.ruleSharpness;
  to.filterOption = from.filterOption;
  to.scaleX = from.scaleX;
  to.scaleY = from.scaleY;
  to.pivotX = from.pivotX;
  to.pivotY = from.pivotY;
  to.rotationX = from.rotationX;
  to.rotationY = from.rotationY;
  to.rotationZ = from.rotationZ;
  to.tagA = from.tagA;
  to.tagB = from.tagB;
}

bool IsAncestor(const ObjectNode* maybe_ancestor, const ObjectNode* node) {
  for (const ObjectNode* p = node ? node->parent : nullptr; p; p = p->parent) {
    if (p == maybe_ancestor) return true;
  }
  return false;
}

}  // namespace

// 34 and 35 paste the whole source with its top-left at the rectangle's left and top; 36 pastes
// through the third layer.
int8_t RunPaste(EffectRun& run) {
  image::PixelBuffer* dest = DestPixels(run);
  const layer::Layer& source = run.source();
  if (!dest || !source.basePixels.data() || run.dest_node == run.source_node) return 0;
  const int64_t x = run.raw_given[0] ? run.raw_left : 0;
  const int64_t y = run.raw_given[1] ? run.raw_top : 0;
  layer::Layer& d = *run.dest();
  switch (run.selector) {
    case 34:
      if (source.opacity <= 0) return 0;
      Paste(source.basePixels, *dest, x, y, std::min<int32_t>(source.opacity, 256), -1);
      break;
    case 35:
      if (source.opacity != 256) return 0;
      Paste(source.basePixels, *dest, x, y, 256, std::clamp<int32_t>(d.opacity, 0, 256));
      break;
    case 36: {
      const layer::Layer* stencil = layer::LayerOf(run.third_node);
      if (!stencil || !stencil->basePixels.data()) return 0;
      PasteThrough(source.basePixels, *dest, stencil->basePixels, x, y,
                   static_cast<int32_t>(std::min<int64_t>(run.level + 1, 256)));
      break;
    }
  }
  d.hasAlpha = 1;
  ForgetAdjusted(d);
  MarkChanged(run.dest_node);
  return 0;
}

int8_t RunMask(EffectRun& run) {
  image::PixelBuffer* dest = DestPixels(run);
  const layer::Layer& source = run.source();
  if (!dest || !source.basePixels.data() || run.dest_node == run.source_node) return 0;
  Mask(source.basePixels, *dest, run.selector == 39);
  layer::Layer& d = *run.dest();
  d.hasAlpha = 1;
  ForgetAdjusted(d);
  MarkChanged(run.dest_node);
  return 0;
}

int8_t RunCopy(EffectRun& run) {
  if (!run.dest_node) {
    runtime::ReportScriptError(kErrorNeedsDestination, true,
                               {CommandName(), ArgumentName(run.selector)});
    return -1;
  }
  const layer::Layer& source = run.source();
  if (run.rect.empty() || !source.basePixels.data()) return 0;
  image::PixelBuffer out;
  if (!AllocateResult(out, run.rect.width(), run.rect.height(), run.dest_node->name)) return -1;
  CopyRect(source.basePixels, run.rect, out);
  if (run.selector == 65) {
    MarkChanged(run.dest_node);  // the old place, before the position moves
    CopyProperties(source, *run.dest());
  }
  ReplaceImage(run.dest_node, std::move(out), source.hasAlpha);
  return 0;
}

// Swapping the records of the two nodes exchanges what each name shows; 67 then gives back the
// drawing state that stays with the name.
int8_t RunSwap(EffectRun& run) {
  ObjectNode* a = run.source_node;
  ObjectNode* b = run.dest_node;
  if (!b || a == b || a->record == b->record || a->is_group || b->is_group || IsAncestor(a, b) ||
      IsAncestor(b, a)) {
    runtime::ReportScriptError(kErrorSwap, true, {CommandName(), ArgumentName(run.selector)});
    return -1;
  }
  MarkChanged(a);
  MarkChanged(b);
  std::swap(a->record, b->record);
  if (run.selector == 67) {
    layer::Layer& la = *layer::LayerOf(a);
    layer::Layer& lb = *layer::LayerOf(b);
    std::swap(la.visible, lb.visible);
    std::swap(la.opacity, lb.opacity);
    std::swap(la.ruleProgress, lb.ruleProgress);
    std::swap(la.ruleSharpness, lb.ruleSharpness);
    std::swap(la.blendMode, lb.blendMode);
  }
  MarkChanged(a);
  MarkChanged(b);
  return 0;
}

// 63 chooses the font slot (its own value, 0..7), 64 draws the text with the level as its edge
// effect at the rectangle's left and top.
int8_t RunText(EffectRun& run) {
  int64_t slot = 0;
  if (layer::IsGiven(kFontSlotSelector)) {
    slot = layer::IntegerArgument(kFontSlotSelector);
    if (slot < 0 || slot >= kFontSlots) {
      runtime::ReportScriptError(
          layer::kErrorOutOfRange, true,
          {CommandName(), ArgumentName(kFontSlotSelector), slot, int64_t{0}, kFontSlots - 1});
      return -1;
    }
  }
  if (!layer::IsGiven(kDrawTextSelector)) return 0;
  if (run.level < 0 || run.level > kMaxEdge) {
    runtime::ReportScriptError(
        layer::kErrorOutOfRange, true,
        {CommandName(), ArgumentName(kLevel), run.level, int64_t{0}, kMaxEdge});
    return -1;
  }
  ObjectNode* target = run.target_node();
  text::EffectTextRequest request;
  request.target = layer::LayerOf(target);
  request.x = run.raw_given[0] ? run.raw_left : 0;
  request.y = run.raw_given[1] ? run.raw_top : 0;
  request.edge = run.level;
  request.slot = static_cast<int32_t>(slot);
  request.text = layer::TextArgument(kText);
  if (!text::DrawEffectText(request)) return -1;
  ForgetAdjusted(*request.target);
  MarkChanged(target);
  return 0;
}

}  // namespace corvane::effects
