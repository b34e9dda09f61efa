// The operations on a rectangle of the source: colour filters, flips, blurs, waves, the swirl,
// fills and the alpha cut, scaling, transforms, cropping and margins.
//
// Where the result goes (the destination rule): with a destination, the result of the rectangle
// replaces the destination's image and the source is untouched. Without one, threshold, fills and
// the alpha cut change the source's pixels in place; every other operation replaces the source's
// image with the rectangle's result, so a rectangle smaller than the layer also crops it.
#include <algorithm>
#include <cstring>

#include "base/random.h"
#include "effects/effect_run.h"
#include "layer/layer_arguments.h"
#include "layer/layer_messages.h"
#include "layer/layer_tree.h"
#include "runtime/diag.h"
#include "script/vm/command_api.h"

namespace corvane::effects {
namespace {

constexpr char kMessageBadResize[] = "リサイズ後のサイズが不正です。";
constexpr int64_t kMaxOutputSide = image::kMaxImageSide;

bool WorksInPlace(int selector) {
  return selector == 43 || (selector >= 58 && selector <= 61);
}

bool IsWhole(const PixelRect& rect, const image::PixelBuffer& buffer) {
  return rect.left == 0 && rect.top == 0 && rect.right == buffer.width() &&
         rect.bottom == buffer.height();
}

void Apply(const EffectRun& run, image::PixelBuffer& buffer, PixelRect rect) {
  const int32_t level = static_cast<int32_t>(run.level);
  switch (run.selector) {
    case 31:
      return Saturation(buffer, rect, level);
    case 32:
      return Tone(buffer, rect, level);
    case 33:
      return Sepia(buffer, rect);
    case 42:
      return Brightness(buffer, rect, level);
    case 43:
      return Threshold(buffer, rect, level);
    case 44:
      return FlipVertical(buffer, rect);
    case 45:
      return FlipHorizontal(buffer, rect);
    case 46:
      return Mosaic(buffer, rect, std::max(1, level));
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
      return Blur(buffer, rect, run.selector - 45, std::max(1, level), run.source().hasAlpha == 1);
    case 53:
      return Scatter(buffer, rect,
                     static_cast<int32_t>(std::clamp<int64_t>(run.level / 2, 0, kMaxOutputSide)),
                     ProcessRandom());
    case 54:
    case 55:
    case 56:
      return Wave(buffer, rect, run.selector - 53, run.level, run.value);
    case 57:
      return Negative(buffer, rect);
    case 58:
    case 59:
    case 60:
      return Fill(buffer, rect, run.selector - 57, static_cast<uint32_t>(run.level));
    case 61:
      return AlphaCut(buffer, rect, run.level);
    case 62:
      return Swirl(buffer, rect, run.level);
  }
}

uint8_t ResultHasAlpha(const EffectRun& run, const image::PixelBuffer& source) {
  const uint8_t has_alpha = run.source().hasAlpha;
  if (run.selector == 59 && !(run.level == 0xFF && IsWhole(run.rect, source))) return 1;
  if (run.selector == 61) return 1;
  return has_alpha;
}

// An output size argument: the 1/100-pixel form when given, else the pixel form, else the
// rectangle's size. The pixel form was range-checked by the argument access.
bool OutputSide(int id, int fine_id, int64_t fallback, int64_t* out) {
  if (layer::IsGiven(fine_id)) {
    const int64_t fine = layer::IntegerArgument(fine_id);
    if (fine / 100 < 1 || fine / 100 > kMaxOutputSide) {
      runtime::ReportScriptError(
          layer::kErrorOutOfRange, true,
          {CommandName(), ArgumentName(fine_id), fine, int64_t{100}, kMaxOutputSide * 100 + 99});
      return false;
    }
    *out = fine / 100;
  } else {
    *out = layer::IsGiven(id) ? layer::IntegerArgument(id) : fallback;
  }
  return true;
}

int ScaleMethod(const EffectRun& run) {
  static constexpr int kMethods[] = {21, 31, 41, 51};
  if (run.selector == 24 || run.selector_value != 1) return 10;
  return kMethods[run.selector - 25];
}

}  // namespace

int8_t RunRectOperation(EffectRun& run) {
  layer::Layer& source = run.source();
  image::PixelBuffer& pixels = source.basePixels;
  if (run.rect.empty() || !pixels.data()) return 0;
  const uint8_t has_alpha = ResultHasAlpha(run, pixels);
  if (WorksInPlace(run.selector) && !run.dest_node) {
    Apply(run, pixels, run.rect);
    source.adjustedPixels.reset();
    source.pixels = &pixels;
    source.hasAlpha = has_alpha;
    MarkChanged(run.source_node);
    return 0;
  }
  // The operation runs on a copy of the whole source, so that it sees the rectangle where it
  // lies (waves and mosaics depend on the position), and the rectangle is then cut out.
  image::PixelBuffer work;
  if (!AllocateResult(work, pixels.width(), pixels.height(), run.target_node()->name)) return -1;
  std::memcpy(work.data(), pixels.data(), pixels.size_bytes());
  Apply(run, work, run.rect);
  if (!IsWhole(run.rect, work)) {
    image::PixelBuffer cut;
    if (!AllocateResult(cut, run.rect.width(), run.rect.height(), run.target_node()->name)) {
      return -1;
    }
    CopyRect(work, run.rect, cut);
    work = std::move(cut);
  }
  ReplaceImage(run.target_node(), std::move(work), has_alpha);
  return 0;
}

int8_t RunScale(EffectRun& run) {
  int64_t width = 0, height = 0;
  if (!OutputSide(kOutWidth, kOutWidthFine, run.rect.width(), &width) ||
      !OutputSide(kOutHeight, kOutHeightFine, run.rect.height(), &height)) {
    return -1;
  }
  const layer::Layer& source = run.source();
  if (run.rect.empty() || width <= 0 || height <= 0 || !source.basePixels.data()) return 0;
  image::PixelBuffer out;
  if (!AllocateResult(out, width, height, run.target_node()->name)) return -1;
  Scale(source.basePixels, run.rect, ScaleMethod(run), out, runtime::ActiveRenderWorkers());
  ReplaceImage(run.target_node(), std::move(out), source.hasAlpha);
  return 0;
}

int8_t RunTransform(EffectRun& run) {
  const layer::Layer& source = run.source();
  const image::PixelBuffer& pixels = source.basePixels;
  if (!pixels.data() || pixels.width() == 0 || pixels.height() == 0) return 0;
  const int variant = run.selector == 29 ? static_cast<int>(run.selector_value) : 4;
  const bool turns = TransformTurns(variant);
  image::PixelBuffer out;
  if (!AllocateResult(out, turns ? pixels.height() : pixels.width(),
                      turns ? pixels.width() : pixels.height(), run.target_node()->name)) {
    return -1;
  }
  Transform(pixels, variant, out);
  ReplaceImage(run.target_node(), std::move(out), source.hasAlpha);
  return 0;
}

int8_t RunCrop(EffectRun& run) {
  const layer::Layer& source = run.source();
  if (run.rect.empty() || !source.basePixels.data()) return 0;
  const PixelRect kept =
      CropRect(source.basePixels, run.rect, static_cast<int32_t>(run.level), run.value);
  image::PixelBuffer out;
  if (!AllocateResult(out, kept.width(), kept.height(), run.target_node()->name)) return -1;
  CopyRect(source.basePixels, kept, out);
  ReplaceImage(run.target_node(), std::move(out), source.hasAlpha);
  return 0;
}

// Margins come from the rectangle arguments (left, top, right, bottom); a margin the script
// leaves out takes the second value.
int8_t RunMargins(EffectRun& run) {
  const layer::Layer& source = run.source();
  const image::PixelBuffer& pixels = source.basePixels;
  if (!pixels.data()) return 0;
  const int64_t given[4] = {run.raw_left, run.raw_top, run.raw_right, run.raw_bottom};
  int64_t margin[4];
  bool grows = false;
  for (int i = 0; i < 4; ++i) {
    margin[i] = std::clamp<int64_t>(run.raw_given[i] ? given[i] : run.value, -(int64_t{1} << 31),
                                    int64_t{1} << 31);
    grows |= margin[i] > 0;
  }
  const int64_t width = margin[0] + pixels.width() + margin[2];
  const int64_t height = margin[1] + pixels.height() + margin[3];
  if (width <= 0 || height <= 0) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
                Sjis(kMessageBadResize).c_str());
    return 0;
  }
  image::PixelBuffer out;
  if (!AllocateResult(out, width, height, run.target_node()->name)) return -1;
  PlaceOnCanvas(pixels, WholeBuffer(pixels), margin[0], margin[1], out);
  ReplaceImage(run.target_node(), std::move(out), grows ? 1 : source.hasAlpha);
  return 0;
}

}  // namespace corvane::effects
