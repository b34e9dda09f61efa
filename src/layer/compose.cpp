#include "layer/compose.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/safe_format.h"
#include "layer/colour_adjust.h"
#include "layer/compose_cache.h"
#include "layer/cover_scan.h"
#include "layer/dirty_rect.h"
#include "layer/draw_plan.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"

namespace corvane::layer {
namespace {

constexpr runtime::ErrorId kErrorRuleSize = 100310;  // layer, w, h, rule layer, w, h

// About this many bytes of the target per band when every op draws its whole rectangle.
constexpr size_t kBandBytes = 128 * 1024;

// After a band not worth drawing in pieces, the bands drawn whole before the next look; after a
// look that found nothing hidden at all, first twice as many, then four times more at each such
// look (frames where nothing is hidden are common, and each look costs about a third of a per cent
// of a frame; which way a band goes never changes its pixels).
constexpr int32_t kBandsPerLook = 4;
constexpr int32_t kBandsAfterNothing = 2 * kBandsPerLook;
constexpr int32_t kLongestGap = 1 << 20;

std::atomic<HiddenPixelSkipping> g_skip_hidden{HiddenPixelSkipping::kWhereWorthwhile};
std::atomic<bool> g_cover_maps{true};
std::atomic<bool> g_compose_cache{true};

void DrawOpRows(const DrawPlan& plan, const DrawOp& op, int32_t first, int32_t end) {
  image::PixelBuffer& target = *plan.target;
  for (int32_t y = first; y < end; ++y) {
    DrawOpPiece(op, target.Row(y), y, op.x, op.x + op.width, op.params);
  }
}

enum class KeptCopy { kIntoBand, kFromBand };

// Copies rows [first, end) of the area between the target and the kept pixels.
void CopyKept(const DrawPlan& plan, int32_t first, int32_t end, KeptCopy way) {
  const size_t bytes = 4 * static_cast<size_t>(plan.end_col - plan.first_col);
  const size_t column = 4 * static_cast<size_t>(plan.first_col - plan.kept_x);
  for (int32_t y = first; y < end; ++y) {
    uint8_t* frame = plan.target->Row(y) + 4 * static_cast<size_t>(plan.first_col);
    uint8_t* kept = plan.kept->Row(y - plan.kept_y) + column;
    if (way == KeptCopy::kIntoBand) {
      std::memcpy(frame, kept, bytes);
    } else {
      std::memcpy(kept, frame, bytes);
    }
  }
}

// Draws the band's ops in order, starting from the kept pixels and keeping what the first ops
// leave when the plan says so.
void DrawBandWhole(const DrawPlan& plan, int32_t band, int32_t band_end) {
  if (plan.start_from_kept) CopyKept(plan, band, band_end, KeptCopy::kIntoBand);
  for (size_t i = 0; i < plan.ops.size(); ++i) {
    if (static_cast<int32_t>(i) == plan.keep_after) {
      CopyKept(plan, band, band_end, KeptCopy::kFromBand);
    }
    const DrawOp& op = plan.ops[i];
    const int32_t first = std::max(band, op.first_row), end = std::min(band_end, op.end_row);
    if (first < end) DrawOpRows(plan, op, first, end);
  }
  if (plan.keep_after == static_cast<int32_t>(plan.ops.size())) {
    CopyKept(plan, band, band_end, KeptCopy::kFromBand);
  }
}

// Draws bands until none is left. The job's own rows are not used: bands are shared out.
void DrawPlanBands(const runtime::RenderJob& job, int worker) {
  DrawPlan& plan = *static_cast<DrawPlan*>(job.params);
  const int32_t bands = (plan.end_row - plan.first_row + plan.band_rows - 1) / plan.band_rows;
  for (;;) {
    const int32_t index = plan.next_band.fetch_add(1, std::memory_order_relaxed);
    if (index >= bands) return;
    const int32_t band = plan.first_row + index * plan.band_rows;
    const int32_t band_end = std::min(plan.end_row, band + plan.band_rows);
    if (plan.cull) {
      // The band's first row tells cheaply whether the band is worth looking at whole. Even that
      // look costs a few per cent of a frame where little is hidden (its reads wait on memory),
      // so after a band not worth it the next few bands are drawn whole without looking.
      CoverScratch& scratch = (*plan.scratch)[static_cast<size_t>(worker)];
      bool in_pieces = plan.cull_every_band;
      if (!in_pieces && index >= plan.next_probe.load(std::memory_order_relaxed)) {
        scratch.Scan(plan, band, band + 1);
        in_pieces = scratch.WorthSkipping();
        if (!in_pieces) {
          int32_t gap = kBandsPerLook;
          if (scratch.HidesNothing()) {
            gap = plan.probe_gap.load(std::memory_order_relaxed);
            plan.probe_gap.store(std::min(4 * gap, kLongestGap), std::memory_order_relaxed);
          }
          plan.next_probe.store(index + gap, std::memory_order_relaxed);
        }
      }
      if (in_pieces) {
        if (plan.start_from_kept) CopyKept(plan, band, band_end, KeptCopy::kIntoBand);
        scratch.Scan(plan, band, band_end);
        for (size_t i = 0; i < plan.ops.size(); ++i) {
          scratch.Draw(plan, static_cast<int>(i), band, band_end);
        }
        continue;
      }
    }
    DrawBandWhole(plan, band, band_end);
  }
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
  Composer(Layer& target, int64_t frame, const KernelSet& kernels)
      : target_(target), frame_(frame), kernels_(kernels) {
    plan_.target = &target.basePixels;
  }

  // A set recomposed into its own buffer draws its sized nested sets from their own buffers,
  // recomposed first (with `workers`), as layers of opaque pixels.
  void UseOwnBuffers(runtime::RenderWorkers* workers) {
    own_buffers_ = true;
    workers_ = workers;
  }

  DrawPlan& plan() { return plan_; }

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
      if (Contains(rect, area)) return child;
    }
    return nullptr;
  }

  void Clear(const LayerRect& area) {
    DrawOp op;
    op.first_row = static_cast<int32_t>(area.minY);
    op.end_row = static_cast<int32_t>(area.maxY + 1);
    op.x = static_cast<int32_t>(area.minX);
    op.width = static_cast<int32_t>(area.maxX - area.minX + 1);
    plan_.ops.push_back(op);
  }

  bool DrawChild(ObjectNode* child, int64_t x, int64_t y, const LayerRect& area) {
    Layer* layer = LayerOf(child);
    if (!layer) return true;
    const bool own_buffer = child->is_group && own_buffers_ && !IsPureGroup(*layer);
    if (child->is_group && !own_buffer) return DrawNestedSet(child, *layer, x, y, area);
    if (!layer->visible || layer->opacity == 0 || layer->textureState != 0) return true;
    if (!layer->ruleLayerName.empty() && layer->ruleProgress == 0) return true;
    if (own_buffer && !RecomposeLayerSet(child, frame_, workers_, kernels_)) return false;
    if (!layer->basePixels.data()) return true;
    return DrawLayer(child, *layer, x, y, area);
  }

  // A hidden set hides its children too (the set's own buffer is never drawn here).
  bool DrawNestedSet(ObjectNode* node, Layer& set, int64_t x, int64_t y, const LayerRect& area) {
    if (!set.visible) return true;
    if (!own_buffers_) set.hasAlpha = 1;
    const int64_t nx = Add(x, set.x), ny = Add(y, set.y);
    LayerRect clip = area;
    if (!IsPureGroup(set)) clip = Intersect(area, RectAt(nx, ny, set.width, set.height));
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
    DrawOp op;
    op.kernel = SelectKernel(kernels_, form, layer.blendMode, layer.opacity);
    op.params.opacity = layer.opacity;
    ClassifyOp(op, form, layer.blendMode, layer.opacity);
    op.clear_does_nothing = ClearDoesNothing(form, layer.blendMode, layer.opacity);
    if (rule) {
      op.map = static_cast<int>(plan_.maps.size());
      BuildRuleWeightMap(layer.ruleProgress, layer.ruleSharpness, layer.opacity,
                         plan_.maps.emplace_back().data());
    }
    const size_t sx = static_cast<size_t>(drawn.minX - rect.minX);
    const size_t sy = static_cast<size_t>(drawn.minY - rect.minY);
    op.first_row = static_cast<int32_t>(drawn.minY);
    op.end_row = static_cast<int32_t>(drawn.maxY + 1);
    op.x = static_cast<int32_t>(drawn.minX);
    op.width = static_cast<int32_t>(drawn.maxX - drawn.minX + 1);
    op.src = layer.pixels->data() + sy * layer.pixels->stride() + 4 * sx;
    op.src_stride = layer.pixels->stride();
    if (rule) {
      op.rule = rule->basePixels.data() + sy * rule->basePixels.stride() + 4 * sx;
      op.rule_stride = rule->basePixels.stride();
    }
    op.src_generation = layer.adjustedPixels.generation();
    const bool adjusted = layer.pixels != &layer.basePixels;
    op.src_tone = adjusted ? layer.tone : kNeutralTone;
    op.src_saturation = adjusted ? layer.saturation : kNeutralSaturation;
    if (rule) op.rule_generation = rule->adjustedPixels.generation();
    if (const CoverMap* map = alpha ? UpToDateCoverMap(layer) : nullptr) {
      op.cover_rows = map->rows.data() + sy;
      op.cover_offset = static_cast<int64_t>(sx) - op.x;
    }
    plan_.ops.push_back(op);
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

  // The layer's coverage map when it describes the pixels drawn. A map is built only for a layer
  // whose pixels stayed unchanged since an earlier frame (writing pixels drops it), so a layer
  // redrawn every frame never pays for building one; until then the layer is drawn as without.
  const CoverMap* UpToDateCoverMap(Layer& layer) const {
    if (!g_cover_maps.load(std::memory_order_relaxed) || layer.pixels != &layer.basePixels) {
      return nullptr;
    }
    CoverMap& map = layer.adjustedPixels.cover();
    const int32_t width = DrawnWidth(layer), height = DrawnHeight(layer);
    if (map.Describes(layer.basePixels, width, height)) return &map;
    if (map.state == CoverMap::State::kWaiting && map.frame != frame_) {
      return BuildCoverMap(layer.basePixels, width, height, &map) ? &map : nullptr;
    }
    if (map.state != CoverMap::State::kWaiting) {
      map.state = CoverMap::State::kWaiting;
      map.frame = frame_;
    }
    return nullptr;
  }

  // Tone and saturation draw from a copy rebuilt at most once per frame (and after the image
  // changed, which drops the copy); neutral values draw the loaded pixels.
  bool BringColoursUpToDate(ObjectNode* node, Layer& layer) {
    if (layer.tone == kNeutralTone && layer.saturation == kNeutralSaturation) {
      layer.pixels = &layer.basePixels;
      layer.adjustedPixels.DropAdjusted();
      return true;
    }
    // A recomposition is asked for outside the frame's drawing and rebuilds what it draws.
    if (!own_buffers_ && layer.adjustedPixels.get() && layer.adjustedFrame == frame_ &&
        layer.pixels == layer.adjustedPixels.get()) {
      return true;
    }
    const image::PixelBuffer& base = layer.basePixels;
    if (!layer.adjustedPixels.get()) {
      layer.adjustedPixels.reset(new (std::nothrow) image::PixelBuffer);
    }
    if (!layer.adjustedPixels.get() ||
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

  Layer& target_;
  int64_t frame_;
  const KernelSet& kernels_;
  DrawPlan plan_;
  bool own_buffers_ = false;
  runtime::RenderWorkers* workers_ = nullptr;
};

// Whether an op reads the target itself (a rule layer may be named so): what it reads would then
// depend on what was drawn below, and nothing may be skipped.
bool ReadsTarget(const DrawPlan& plan) {
  const uint8_t* begin = plan.target->data();
  const uint8_t* end = begin + plan.target->size_bytes() + plan.target->stride() + 4;
  auto inside = [&](const uint8_t* p) {
    return p && !std::less<>()(p, begin) && std::less<>()(p, end);
  };
  for (const DrawOp& op : plan.ops) {
    if (inside(op.src) || inside(op.rule)) return true;
  }
  return false;
}

// Runs the plan over the target rows of `area`. `reads_target`: an op reads the target itself.
void Execute(DrawPlan& plan, const LayerRect& area, bool reads_target,
             runtime::RenderWorkers* workers) {
  for (DrawOp& op : plan.ops) {
    if (op.map >= 0) op.params.map = plan.maps[op.map].data();
  }
  const size_t stride = std::max<size_t>(1, plan.target->stride());
  plan.band_rows = static_cast<int32_t>(std::max<size_t>(1, kBandBytes / stride));
  plan.first_row = static_cast<int32_t>(area.minY);
  plan.end_row = static_cast<int32_t>(area.maxY + 1);
  plan.first_col = static_cast<int32_t>(area.minX);
  plan.end_col = static_cast<int32_t>(area.maxX + 1);
  plan.next_band = 0;
  plan.next_probe = 0;
  plan.probe_gap = kBandsAfterNothing;
  // A band whose first ops' result is kept is drawn whole: the kept pixels must be what those
  // ops alone give, and skipping may leave undrawn what ops above them hide.
  plan.cull = g_skip_hidden.load(std::memory_order_relaxed) != HiddenPixelSkipping::kOff &&
              plan.keep_after < 0 && !reads_target && PrepareCoverScan(plan);
  plan.cull_every_band =
      g_skip_hidden.load(std::memory_order_relaxed) == HiddenPixelSkipping::kEveryBand;
  // One record per worker, kept from frame to frame so that its blocks are allocated once.
  static std::vector<CoverScratch> scratch;
  if (plan.cull) {
    scratch.resize(std::max<size_t>(scratch.size(), workers ? workers->count() : 1));
    plan.scratch = &scratch;
  }
  runtime::RenderJob all;
  all.kind = runtime::kJobDrawLayers;
  all.first_row = plan.first_row;
  all.end_row = plan.end_row;
  all.params = &plan;
  if (workers) {
    runtime::SetJobHandler(runtime::kJobDrawLayers, DrawPlanBands);
    workers->RunRows(runtime::kJobDrawLayers, all.first_row, all.end_row - all.first_row, &plan);
    return;
  }
  DrawPlanBands(all, 0);
}

}  // namespace

// The set's buffer then holds opaque pixels; what was derived from the old pixels goes.
bool RecomposeLayerSet(ObjectNode* set, int64_t frame, runtime::RenderWorkers* workers,
                       const KernelSet& kernels) {
  Layer* layer = LayerOf(set);
  if (!layer) return true;
  layer->hasAlpha = 0;
  const LayerRect area = WholeArea(layer->basePixels.width(), layer->basePixels.height());
  if (area.empty() || !layer->basePixels.data()) return true;
  Composer composer(*layer, frame, kernels);
  composer.UseOwnBuffers(workers);
  if (!composer.DrawChildren(set, 0, 0, area, false)) return false;
  Execute(composer.plan(), area, ReadsTarget(composer.plan()), workers);
  layer->adjustedPixels.reset();
  layer->pixels = &layer->basePixels;
  return true;
}

void SetHiddenPixelSkipping(HiddenPixelSkipping mode) {
  g_skip_hidden = mode;
}

void SetCoverMaps(bool use) {
  g_cover_maps = use;
}

void SetComposeCache(bool use) {
  g_compose_cache = use;
}

bool ComposeTarget(ObjectNode* target, int64_t frame, runtime::RenderWorkers* workers,
                   const KernelSet& kernels) {
  Layer* layer = LayerOf(target);
  if (!layer || !layer->hasUpdate) return true;
  const LayerRect area =
      Intersect(layer->drawRect, WholeArea(layer->basePixels.width(), layer->basePixels.height()));
  if (area.empty()) return true;
  layer->dirtyRect = Union(layer->dirtyRect, area);
  Composer composer(*layer, frame, kernels);
  // Nothing is drawn when planning failed: the error was reported and the frame stops.
  if (!composer.DrawChildren(target, 0, 0, area, false)) return false;
  DrawPlan& plan = composer.plan();
  const bool reads_target = ReadsTarget(plan);
  PlanKeptPixels(*layer, plan, area, reads_target, g_compose_cache.load(std::memory_order_relaxed));
  Execute(plan, area, reads_target, workers);
  layer->adjustedPixels.Touch();  // a rule may read this target's pixels
  return true;
}

bool ComposeWindow(int window, int64_t frame) {
  ObjectNode* target = DisplayTarget(window);
  const Layer* layer = LayerOf(target);
  if (!layer || !layer->visible) return true;
  return ComposeTarget(target, frame, runtime::ActiveRenderWorkers());
}

}  // namespace corvane::layer
