// The text selectors of the image-operation command: the string is drawn into the layer's own
// image with the requested slot.
#include "text/effect_text.h"

#include "layer/layer.h"
#include "text/font_slots.h"
#include "text/text_drawing.h"

namespace corvane::text {

bool DrawEffectText(const EffectTextRequest& request) {
  if (!request.target || request.slot < 0 || request.slot >= kSlotCount) return true;
  layer::Layer& target = *request.target;
  target.hasAlpha = 1;
  // The colour-adjusted copy shows the old image: drop it so composition rebuilds it.
  if (target.adjustedPixels) {
    target.pixels = &target.basePixels;
    target.adjustedPixels.reset();
  }
  return DrawText(target.basePixels, request.x, request.y, request.edge, Slot(request.slot),
                  request.text);
}

}  // namespace corvane::text
