#include "layer/layer_commands.h"

#include <string>

#include "layer/layer_tree.h"
#include "script/vm/command_api.h"

namespace corvane::layer {
namespace {

constexpr int32_t kLayerPathVariable = 128;
// The layer path keeps at most this many bytes; a longer text is cut at a character boundary.
constexpr size_t kLayerPathLimit = 255;

void ReadLayerPath(int32_t, int64_t, std::string* out) {
  *out = CurrentLayerPath();
}

vm::SystemWriteResult WriteLayerPath(int32_t, int64_t, const vm::SystemValue& value, int32_t) {
  CurrentLayerPath().assign(vm::CutAtCharacter(value.text, kLayerPathLimit));
  return vm::SystemWriteResult::kDone;
}

}  // namespace

void RegisterLayerCommands() {
  vm::RegisterCommand(vm::CommandId::CG, CmdCg);
  vm::RegisterCommand(vm::CommandId::CGDEL, CmdCgDel);
  vm::RegisterCommand(vm::CommandId::CGINFO, CmdCgInfo);
  CurrentLayerPath() = std::string(kMainTargetName);
  vm::BindSystemTexts(kLayerPathVariable, kLayerPathVariable, ReadLayerPath, WriteLayerPath);
}

}  // namespace corvane::layer
