#include "layer/compose.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/safe_format.h"
#include "layer/colour_adjust.h"
#include "layer/dirty_rect.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"

namespace corvane::layer {
namespace {

constexpr runtime::ErrorId kErrorRuleSize = 100310;  // layer, w, h, rule layer, w, h

// One layer's rows for the render workers: the same kernel over `rows` rows of `width` pixels.
struct DrawJob {
  RowKernel kernel = nullptr;
  BlendParams params;
  uint8_t* dst = nullptr;  // first pixel of the first row, and so on
  size_t dst_stride = 0;
  const uint8_t* src = nullptr;
  size_t src_stride = 0;
  const uint8_t* rule = nullptr;  // null without a rule
  size_t rule_stride = 0;
  int32_t width = 0;
};

void DrawRows(const runtime::RenderJob& job, int) {
  const DrawJob& d = *static_cast<const DrawJob*>(job.params);
  for (int32_t y = job.first_row; y < job.end_row; ++y) {
    const size_t row = static_cast<size_t>(y);
    d.kernel(d.dst + row * d.dst_stride, d.src + row * d.src_stride,
             d.rule ? d.rule + row * d.rule_stride : nullptr, d.params, d.width);
  }
}

constexpr runtime::JobKind kJobKinds[] = {runtime::kJobDrawOpaque, runtime::kJobDrawAlpha,
                                          runtime::kJobDrawRule, runtime::kJobDrawRuleAlpha};

runtime::JobKind JobKindOf(BlendForm form) {
  return kJobKinds[static_cast<int>(form)];
}

void RegisterDrawJobs() {
  for (runtime::JobKind kind : kJobKinds) runtime::SetJobHandler(kind, DrawRows);
}

// Positions are script values; sums saturate instead of overflowing.
int64_t Add(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

LayerRect RectAt(int64_t x, int64_t y, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return LayerRect{};
  return {x, y, Add(x, width - 1), Add(y, height - 1)};
}

bool Covers(const LayerRect& outer, const LayerRect& inner) {
  return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX &&
         outer.maxY >= inner.maxY;
}

// "W0/a/b" for the node b.
std::string PathOf(const ObjectNode* node) {
  std::string path;
  for (; node && node->parent; node = node->parent) {
    path = path.empty() ? node->name : node->name + "/" + path;
  }
  return path;
}

bool RuleInProgress(const Layer& layer) {
  return !layer.ruleLayerName.empty() && layer.ruleProgress < 256;
}

// The pixels a layer draws: as many as both its size and its buffer have.
int32_t DrawnWidth(const Layer& layer) {
  return layer.pixels ? std::min(layer.width, layer.pixels->width()) : 0;
}
int32_t DrawnHeight(const Layer& layer) {
  return layer.pixels ? std::min(layer.height, layer.pixels->height()) : 0;
}

bool HasPixels(const Layer& layer) {
  return layer.pixels && layer.pixels->data() && DrawnWidth(layer) > 0 && DrawnHeight(layer) > 0;
}

class Composer {
 public:
  Composer(Layer& target, int64_t frame, runtime::RenderWorkers* workers, const KernelSet& kernels)
      : target_(target), frame_(frame), workers_(workers), kernels_(kernels) {}

  // Draws the children of `set` whose positions are relative to (x, y), inside `area`. A nested
  // set draws over what is there; the target clears what no opaque layer covers.
  bool DrawChildren(ObjectNode* set, int64_t x, int64_t y, const LayerRect& area, bool nested) {
    ObjectNode* start = TopmostCover(set, x, y, area);
    if (!start) {
      start = set->first_child;
      if (!nested) Clear(area);
    }
    for (ObjectNode* child = start; child; child = child->next_sibling) {
      if (!DrawChild(child, x, y, area)) return false;
    }
    return true;
  }

 private:
  // The topmost child that hides everything below it inside `area`, or null. Only a layer that
  // is sure to write every pixel of the area takes part: an opaque, fully visible, mode 0 layer
  // without a rule transition, with pixels of its own. Layer sets never do, because their
  // children are drawn over whatever lies below them.
  ObjectNode* TopmostCover(ObjectNode* set, int64_t x, int64_t y, const LayerRect& area) const {
    for (ObjectNode* child = set->last_child; child; child = child->prev_sibling) {
      const Layer* layer = LayerOf(child);
      if (child->is_group || !layer || !layer->visible || layer->opacity != 256 ||
          layer->blendMode != 0 || layer->hasAlpha || RuleInProgress(*layer) ||
          layer->textureState != 0 || !HasPixels(*layer)) {
        continue;
      }
      const LayerRect rect =
          RectAt(Add(x, layer->x), Add(y, layer->y), DrawnWidth(*layer), DrawnHeight(*layer));
      if (Covers(rect, area)) return child;
    }
    return nullptr;
  }

  void Clear(const LayerRect& area) {
    image::PixelBuffer& dst = target_.basePixels;
    const size_t bytes = 4 * static_cast<size_t>(area.maxX - area.minX + 1);
    for (int64_t y = area.minY; y <= area.maxY; ++y) {
      std::memset(dst.Row(static_cast<int32_t>(y)) + 4 * area.minX, 0, bytes);
    }
  }

  bool DrawChild(ObjectNode* child, int64_t x, int64_t y, const LayerRect& area) {
    Layer* layer = LayerOf(child);
    if (!layer) return true;
    if (child->is_group) return DrawNestedSet(child, *layer, x, y, area);
    if (!layer->visible || layer->opacity == 0 || layer->textureState != 0) return true;
    if (!layer->ruleLayerName.empty() && layer->ruleProgress == 0) return true;
    if (!layer->basePixels.data()) return true;
    return DrawLayer(child, *layer, x, y, area);
  }

  // A hidden set hides its children too (the set's own buffer is never drawn here).
  bool DrawNestedSet(ObjectNode* node, Layer& set, int64_t x, int64_t y, const LayerRect& area) {
    if (!set.visible) return true;
    set.hasAlpha = 1;
    const int64_t nx = Add(x, set.x), ny = Add(y, set.y);
    LayerRect clip = area;
    if (set.width > 0 && set.height > 0)
      clip = Intersect(area, RectAt(nx, ny, set.width, set.height));
    if (clip.empty()) return true;
    return DrawChildren(node, nx, ny, clip, true);
  }

  bool DrawLayer(ObjectNode* node, Layer& layer, int64_t x, int64_t y, const LayerRect& area) {
    const LayerRect rect = RectAt(Add(x, layer.x), Add(y, layer.y), layer.width, layer.height);
    const LayerRect visible = Intersect(rect, area);
    if (visible.empty()) return true;

    const Layer* rule = nullptr;
    if (RuleInProgress(layer) && !FindRule(node, layer, &rule)) return false;
    if (!BringColoursUpToDate(node, layer)) return false;
    if (!HasPixels(layer)) return true;
    // The buffer may be smaller than the size says only after a failed load; draw what exists.
    const LayerRect drawn =
        Intersect(visible, RectAt(rect.minX, rect.minY, DrawnWidth(layer), DrawnHeight(layer)));
    if (drawn.empty()) return true;

    const bool alpha = layer.hasAlpha != 0;
    const BlendForm form = rule ? (alpha ? BlendForm::kRuleAlpha : BlendForm::kRule)
                                : (alpha ? BlendForm::kAlpha : BlendForm::kOpaque);
    DrawJob job;
    job.kernel = SelectKernel(kernels_, form, layer.blendMode, layer.opacity);
    job.params.opacity = layer.opacity;
    if (rule) {
      BuildRuleWeightMap(layer.ruleProgress, layer.ruleSharpness, layer.opacity, map_);
      job.params.map = map_;
    }
    const size_t sx = static_cast<size_t>(drawn.minX - rect.minX);
    const size_t sy = static_cast<size_t>(drawn.minY - rect.minY);
    image::PixelBuffer& dst = target_.basePixels;
    job.dst = dst.Row(static_cast<int32_t>(drawn.minY)) + 4 * drawn.minX;
    job.dst_stride = dst.stride();
    job.src = layer.pixels->data() + sy * layer.pixels->stride() + 4 * sx;
    job.src_stride = layer.pixels->stride();
    if (rule) {
      job.rule = rule->basePixels.data() + sy * rule->basePixels.stride() + 4 * sx;
      job.rule_stride = rule->basePixels.stride();
    }
    job.width = static_cast<int32_t>(drawn.maxX - drawn.minX + 1);
    Run(JobKindOf(form), static_cast<int32_t>(drawn.maxY - drawn.minY + 1), job);
    return true;
  }

  // The rule layer, named relative to the current layer path; a missing one counts as none.
  // False after reporting a rule layer whose size differs from the layer's.
  bool FindRule(ObjectNode* node, const Layer& layer, const Layer** out) {
    NormalisedPath path;
    // Spaces are let through: such a name finds nothing, and composition reports no name errors.
    if (!NormalisePath(layer.ruleLayerName, CurrentLayerPath(), true, &path)) return true;
    ObjectNode* found = FindLayer(path);
    const Layer* rule = LayerOf(found);
    if (!rule) return true;
    const bool same_buffer =
        rule->basePixels.width() >= layer.width && rule->basePixels.height() >= layer.height;
    if (rule->width != layer.width || rule->height != layer.height || !same_buffer) {
      runtime::ReportSystemError(
          kErrorRuleSize, true,
          {PathOf(node), layer.width, layer.height, PathOf(found), rule->width, rule->height});
      return false;
    }
    *out = rule;
    return true;
  }

  // Tone and saturation draw from a copy rebuilt at most once per frame (and after the image
  // changed, which drops the copy); neutral values draw the loaded pixels.
  bool BringColoursUpToDate(ObjectNode* node, Layer& layer) {
    if (layer.tone == kNeutralTone && layer.saturation == kNeutralSaturation) {
      layer.pixels = &layer.basePixels;
      layer.adjustedPixels.reset();
      return true;
    }
    if (layer.adjustedPixels && layer.adjustedFrame == frame_ &&
        layer.pixels == layer.adjustedPixels.get()) {
      return true;
    }
    const image::PixelBuffer& base = layer.basePixels;
    if (!layer.adjustedPixels) layer.adjustedPixels.reset(new (std::nothrow) image::PixelBuffer);
    if (!layer.adjustedPixels ||
        !layer.adjustedPixels->Resize(base.width(), base.height(),
                                      image::PixelBuffer::Pixels::kUncleared)) {
      layer.adjustedPixels.reset();
      layer.pixels = &layer.basePixels;
      ShowMessage(
          "", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
          SafeFormat(Sjis(kMessageBufferFailed), {PathOf(node), base.width(), base.height()})
              .c_str());
      return false;
    }
    AdjustColours(base, *layer.adjustedPixels, layer.tone, layer.saturation);
    layer.adjustedFrame = frame_;
    layer.pixels = layer.adjustedPixels.get();
    return true;
  }

  void Run(runtime::JobKind kind, int32_t rows, DrawJob& job) {
    if (workers_) {
      workers_->RunRows(kind, 0, rows, &job);
      return;
    }
    runtime::RenderJob all;
    all.kind = kind;
    all.first_row = 0;
    all.end_row = rows;
    all.params = &job;
    DrawRows(all, 0);
  }

  Layer& target_;
  int64_t frame_;
  runtime::RenderWorkers* workers_;
  const KernelSet& kernels_;
  int32_t map_[256] = {};
};

}  // namespace

bool ComposeTarget(ObjectNode* target, int64_t frame, runtime::RenderWorkers* workers,
                   const KernelSet& kernels) {
  Layer* layer = LayerOf(target);
  if (!layer || !layer->hasUpdate) return true;
  const LayerRect area =
      Intersect(layer->drawRect, WholeArea(layer->basePixels.width(), layer->basePixels.height()));
  if (area.empty()) return true;
  layer->dirtyRect = Union(layer->dirtyRect, area);
  RegisterDrawJobs();
  Composer composer(*layer, frame, workers, kernels);
  return composer.DrawChildren(target, 0, 0, area, false);
}

bool ComposeWindow(int window, int64_t frame) {
  ObjectNode* target = DisplayTarget(window);
  const Layer* layer = LayerOf(target);
  if (!layer || !layer->visible) return true;
  return ComposeTarget(target, frame, runtime::ActiveRenderWorkers());
}

}  // namespace corvane::layer
