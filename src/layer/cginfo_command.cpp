// CGINFO: reads one property of a layer into a variable. The selector is the first argument of
// the table below that the script gives, looked for in the table's order (so when FINDCHILD is
// given, the tag arguments are its inputs). A layer that does not exist answers 0 or "" without
// an error.
#include <algorithm>
#include <string>

#include "layer/layer_arguments.h"
#include "layer/layer_commands.h"
#include "layer/layer_messages.h"
#include "layer/layer_pixels.h"
#include "layer/layer_tree.h"
#include "script/vm/command_api.h"

namespace corvane::layer {
namespace {

constexpr int kCgInfo = Number(script::CommandId::CGINFO);

enum CgInfoArgument : int {
  kName = 0,
  kNumber = 1,
  kWindowColour = 21,
  kWindowAlpha = 22,
  kWindowPixel = 23,
  kPixelColour = 24,
  kFindTagA = 26,
  kFindTagB = 27,
  kChildIndex = 32,
  kResult = 33,
  kPointX = 34,
  kPointY = 35,
};

constexpr int64_t kNone = -1;
constexpr uint32_t kColourBits = 0xFFFFFF;

WindowPoint NoMouse(int) {
  return {};
}
MousePositionSource g_mouse = NoMouse;

// What a selector answers: a number, or a text for the name selectors. False after an error.
struct Answer {
  bool is_text = false;
  int64_t number = 0;
  std::string text;
};

struct Query {
  const ObjectNode* node;
  const Layer& layer;
  int selector;
};

using Reader = bool (*)(const Query& q, Answer* out);

template <auto Field>
bool Read(const Query& q, Answer* out) {
  out->number = static_cast<int64_t>(q.layer.*Field);
  return true;
}

bool ReadExists(const Query&, Answer* out) {
  out->number = 1;
  return true;
}

bool ReadOrder(const Query& q, Answer* out) {
  out->number = q.node->order_key;
  return true;
}

bool ReadRuleLayerName(const Query& q, Answer* out) {
  out->is_text = true;
  out->text = q.layer.ruleLayerName;
  return true;
}

// --- Children, counted from the top: 1 is the last child, the one drawn above the others ------

int64_t StartPosition() {
  const int64_t index = IntegerArgument(kChildIndex);
  return IsGiven(kChildIndex) && index > 0 ? index : 1;
}

const ObjectNode* ChildFromTop(const ObjectNode* set, int64_t position) {
  if (!set->is_group || position < 1) return nullptr;
  const ObjectNode* child = set->last_child;
  for (int64_t p = 1; child && p < position; ++p) child = child->prev_sibling;
  return child;
}

bool ReadFindChild(const Query& q, Answer* out) {
  out->number = 0;
  if (!q.node->is_group) return true;
  const int64_t start = StartPosition();
  const int64_t tag_a = IntegerArgument(kFindTagA);
  const int64_t tag_b = IntegerArgument(kFindTagB);
  int64_t position = start;
  for (const ObjectNode* child = ChildFromTop(q.node, start); child;
       child = child->prev_sibling, ++position) {
    const Layer* layer = LayerOf(child);
    if (layer->tagA == tag_a && (!IsGiven(kFindTagB) || layer->tagB == tag_b)) {
      out->number = position;
      return true;
    }
  }
  return true;
}

bool ReadChildCount(const Query& q, Answer* out) {
  out->number = q.node->is_group ? q.node->child_count : 0;
  return true;
}

bool ReadChildName(const Query& q, Answer* out) {
  out->is_text = true;
  const ObjectNode* child = ChildFromTop(q.node, IntegerArgument(kChildIndex));
  if (child) out->text = child->name;
  return true;
}

bool ReadChildIsSet(const Query& q, Answer* out) {
  const ObjectNode* child = ChildFromTop(q.node, IntegerArgument(kChildIndex));
  out->number = child && child->is_group ? 1 : 0;
  return true;
}

// --- Pixels ---------------------------------------------------------------------------------

// The window a selector's value names: the window number plus 1, so 1 is the main window.
int WindowOfValue(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 1, kWindowCount)) - 1;
}

// The pixel of this layer under a point of a window, or -1 outside the window or the layer.
// Until windows are composed, the layer's own pixels stand for the composed picture.
int64_t PixelUnderWindowPoint(const Query& q) {
  const int window = WindowOfValue(IntegerArgument(q.selector));
  const Layer* target = LayerOf(DisplayTarget(window));
  if (!target) return kNone;
  const WindowPoint mouse = g_mouse(window);
  int64_t x = IsGiven(kPointX) ? IntegerArgument(kPointX) : mouse.x;
  int64_t y = IsGiven(kPointY) ? IntegerArgument(kPointY) : mouse.y;
  if (x < 0 || y < 0 || x >= target->width || y >= target->height) return kNone;
  // Into the layer's coordinates: every named node from the layer up moves it (the root has no
  // name and no position).
  for (const ObjectNode* n = q.node; n && n->parent; n = n->parent) {
    const Layer* layer = LayerOf(n);
    if (__builtin_sub_overflow(x, layer->x, &x) || __builtin_sub_overflow(y, layer->y, &y)) {
      return kNone;
    }
  }
  return PixelAt(q.layer, x, y);
}

bool ReadWindowColour(const Query& q, Answer* out) {
  const int64_t pixel = PixelUnderWindowPoint(q);
  out->number = pixel < 0 ? kNone : (pixel & kColourBits);
  return true;
}

bool ReadWindowAlpha(const Query& q, Answer* out) {
  const int64_t pixel = PixelUnderWindowPoint(q);
  out->number = pixel < 0 ? kNone : (pixel >> 24);
  return true;
}

bool ReadWindowPixel(const Query& q, Answer* out) {
  const int64_t pixel = PixelUnderWindowPoint(q);
  out->number = pixel < 0 ? kNone : static_cast<int32_t>(static_cast<uint32_t>(pixel));
  return true;
}

bool ReadPixelColour(const Query& q, Answer* out) {
  if (!IsGiven(kPointX) || !IsGiven(kPointY)) {
    runtime::ReportScriptError(
        kErrorNeedsPoint, true,
        {script::CommandName(kCgInfo), script::ArgumentName(kCgInfo, kPixelColour)});
    return false;
  }
  const int64_t pixel = PixelAt(q.layer, IntegerArgument(kPointX), IntegerArgument(kPointY));
  out->number = pixel < 0 ? kNone : (pixel & kColourBits);
  return true;
}

// The bounding box of the pixels whose alpha is above POINTY; POINTX picks its side.
bool ReadAlphaBounds(const Query& q, Answer* out) {
  const int64_t side = IntegerArgument(kPointX);
  if (side < 1 || side > 4) {
    out->number = 0;
    return true;
  }
  const LayerRect bounds = AlphaBounds(q.layer, IntegerArgument(kPointY));
  if (bounds.empty()) {
    out->number = kNone;
    return true;
  }
  const int64_t sides[] = {bounds.minY, bounds.maxY, bounds.minX, bounds.maxX};
  out->number = sides[side - 1];
  return true;
}

struct Selector {
  int argument;
  Reader read;
};

// In the order the selectors are looked for.
constexpr Selector kSelectors[] = {
    {2, ReadExists},
    {3, Read<&Layer::visible>},
    {4, Read<&Layer::opacity>},
    {9, Read<&Layer::ruleProgress>},
    {10, ReadRuleLayerName},
    {11, Read<&Layer::ruleSharpness>},
    {5, Read<&Layer::x>},
    {6, Read<&Layer::y>},
    {7, ReadOrder},
    {12, Read<&Layer::blendMode>},
    {13, Read<&Layer::width>},
    {14, Read<&Layer::height>},
    {15, Read<&Layer::scaleX>},
    {16, Read<&Layer::scaleY>},
    {17, Read<&Layer::emoteOffsetX>},
    {18, Read<&Layer::emoteOffsetY>},
    {19, Read<&Layer::spareValue>},
    {20, Read<&Layer::textureState>},
    {28, ReadFindChild},
    {kFindTagA, Read<&Layer::tagA>},
    {kFindTagB, Read<&Layer::tagB>},
    {29, ReadChildCount},
    {30, ReadChildName},
    {31, ReadChildIsSet},
    {kWindowColour, ReadWindowColour},
    {kWindowAlpha, ReadWindowAlpha},
    {kWindowPixel, ReadWindowPixel},
    {kPixelColour, ReadPixelColour},
    {25, ReadAlphaBounds},
};

const Selector* GivenSelector() {
  for (const Selector& s : kSelectors) {
    if (IsGiven(s.argument)) return &s;
  }
  return nullptr;
}

}  // namespace

void SetMousePositionSource(MousePositionSource source) {
  g_mouse = source ? source : NoMouse;
}

int8_t CmdCgInfo() {
  if (vm::FetchArguments(kCgInfo) != 0) return -1;
  const int64_t number = IntegerArgument(kNumber);
  NormalisedPath name;
  if (!NormaliseLayerName(TextArgument(kName), IsGiven(kNumber) ? &number : nullptr,
                          script::CommandName(kCgInfo), &name)) {
    return -1;
  }
  const Selector* selector = GivenSelector();
  if (!selector) return 0;
  const int result = vm::Given(kResult);
  const ObjectNode* node = FindLayer(name);
  if (!node) {
    vm::StoreZeroAt(result);
    return 0;
  }
  Answer answer;
  if (!selector->read({node, *LayerOf(node), selector->argument}, &answer)) return -1;
  const bool stored = answer.is_text ? vm::StoreTextAt(result, answer.text)
                                     : vm::StoreIntegerAt(result, answer.number);
  return stored ? 0 : -1;
}

}  // namespace corvane::layer
