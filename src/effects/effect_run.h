// What one image-operation instruction has found: its layers, its selector, level, value,
// rectangle and output size, and the helpers its operations share to replace a layer's image.
#pragma once
#include <cstdint>
#include <string_view>

#include "effects/effect_ops.h"
#include "layer/layer.h"
#include "runtime/object_tree.h"

namespace corvane::effects {

// Argument ids of the command.
enum EffectArgument : int {
  kSourceName = 0,
  kDestName = 1,
  kThirdName = 2,
  kFourthName = 3,
  kSourceNumber = 4,
  kDestNumber = 5,
  kThirdNumber = 6,
  kFourthNumber = 7,
  kLevel = 9,
  kValue = 10,
  kText = 11,
  kLeft = 12,
  kTop = 13,
  kRight = 14,
  kBottom = 15,
  kOutWidth = 16,
  kOutHeight = 17,
  kLeftFine = 18,
  kTopFine = 19,
  kRightFine = 20,
  kBottomFine = 21,
  kOutWidthFine = 22,
  kOutHeightFine = 23,
};

struct EffectRun {
  int selector = 0;            // the selector argument present
  int64_t selector_value = 0;  // its value
  ObjectNode* source_node = nullptr;
  ObjectNode* dest_node = nullptr;  // null without a destination
  ObjectNode* third_node = nullptr;
  int64_t level = 0;
  int64_t value = 0;
  bool rect_given = false;  // any of the rectangle arguments
  PixelRect rect;           // the rectangle (clamped to the source unless the operation says not)
  int64_t raw_left = 0, raw_top = 0, raw_right = 0, raw_bottom = 0;  // as the script gave them
  bool raw_given[4] = {};  // which of left, top, right, bottom were given

  layer::Layer& source() const;
  layer::Layer* dest() const;
  // The layer the result goes to: the destination, or the source without one.
  ObjectNode* target_node() const { return dest_node ? dest_node : source_node; }
};

std::string_view CommandName();
std::string_view ArgumentName(int id);

// A result buffer of width x height. Shows the size or memory message and reports the error
// after a failure (the layers keep their images).
bool AllocateResult(image::PixelBuffer& buffer, int64_t width, int64_t height,
                    std::string_view name);

// Replaces a layer's image with `pixels` (its size follows) and marks the old and new areas.
void ReplaceImage(ObjectNode* node, image::PixelBuffer&& pixels, uint8_t has_alpha);
// Marks a layer whose pixels changed in place.
void MarkChanged(ObjectNode* node);

// The operation families; each returns 0 to go on or -1 after reporting an error.
int8_t RunScale(EffectRun& run);
int8_t RunTransform(EffectRun& run);
int8_t RunRectOperation(EffectRun& run);
int8_t RunCrop(EffectRun& run);
int8_t RunMargins(EffectRun& run);
int8_t RunPaste(EffectRun& run);
int8_t RunMask(EffectRun& run);
int8_t RunCopy(EffectRun& run);
int8_t RunSwap(EffectRun& run);
int8_t RunText(EffectRun& run);

}  // namespace corvane::effects
