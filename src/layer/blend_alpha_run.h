// What the alpha bytes of one vector step's source pixels are, for the kernels' short ways through
// runs of clear and of solid pixels (blend_forms.h). Internal linkage (see blend_modes.h).
#pragma once

namespace corvane::layer::blend {
namespace {

enum class AlphaRun { kMixed, kClear, kSolid };  // anything else, all 0, all 255

}  // namespace
}  // namespace corvane::layer::blend
