// CGDEL: deletes a layer, or a layer set with everything under it. A missing layer is not an
// error: scripts delete what may or may not be there.
#include "layer/dirty_rect.h"
#include "layer/layer_arguments.h"
#include "layer/layer_commands.h"
#include "layer/layer_tree.h"
#include "script/vm/command_api.h"

namespace corvane::layer {
namespace {

constexpr int kCgDel = Number(script::CommandId::CGDEL);
constexpr int kName = 0, kNumber = 1;

}  // namespace

int8_t CmdCgDel() {
  if (vm::FetchArguments(kCgDel) != 0) return -1;
  const int64_t number = IntegerArgument(kNumber);
  NormalisedPath name;
  if (!NormaliseLayerName(TextArgument(kName), IsGiven(kNumber) ? &number : nullptr,
                          script::CommandName(kCgDel), &name)) {
    return -1;
  }
  ObjectNode* node = FindLayer(name);
  if (!node) return 0;
  // Whatever the layer covered must be drawn again without it.
  MarkLayerDirty(node);
  RedrawNeeded() = true;
  DeleteLayerNode(node);
  return 0;
}

}  // namespace corvane::layer
