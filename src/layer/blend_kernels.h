// Blend kernels: the routines that combine one row of a layer's pixels with one row of a layer
// set's pixels in place, in one of 19 blend modes and one of four forms.
//
//   opaque      the layer has no alpha: every byte (alpha too) becomes F(s, d), or at an opacity
//               below 256 d + ((F - d) x opacity >> 8)
//   alpha       per pixel w = sa + 1 (at opacity 256) or opacity x (sa + 1) >> 8; each colour
//               byte becomes d + ((F - d) x w >> 8); the destination's alpha byte is kept
//   rule        w = map[r] of the rule pixel's blue byte; a pixel with w <= 1 is left alone,
//               others get d + ((F - d) x w >> 8) in each colour byte
//   rule-alpha  w = map[r]; a pixel with w <= 1 is left alone; W = w x (sa + 1) (w x sa in
//               mode 0) and each colour byte becomes d + ((F - d) x W >> 16)
//
// Shifts are floor shifts. F is the mode's per-channel function (blend_modes.h). Every
// instruction set the processor offers gives the same bytes as the plain reference kernels.
#pragma once
#include <cstdint>

namespace corvane::layer {

constexpr int kBlendModeCount = 19;

// What a kernel needs beside its rows.
struct BlendParams {
  int32_t opacity = 256;         // 0..256, opaque and alpha forms
  const int32_t* map = nullptr;  // 256 rule weights, rule forms (opacity already folded in)
  // Whether the kernel asks for its rows ahead of itself; off when the caller has brought them
  // into the cache already and what lies past them need not be read.
  bool prefetch = true;
};

// Blends `pixels` pixels of src into dst; `rule` is read at the same positions as src (rule
// forms only, else unused).
using RowKernel = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* rule,
                           const BlendParams& params, int32_t pixels);

// One kernel per mode and form. The opaque, alpha and rule tables are indexed by
// 2 x mode + (1 when opacity is 256); the rule-alpha table by the mode alone.
struct KernelSet {
  RowKernel opaque[2 * kBlendModeCount];
  RowKernel alpha[2 * kBlendModeCount];
  RowKernel rule[2 * kBlendModeCount];
  RowKernel rule_alpha[kBlendModeCount];
};

enum class BlendForm { kOpaque, kAlpha, kRule, kRuleAlpha };

// The kernel for a mode (0..18), a form and an opacity.
RowKernel SelectKernel(const KernelSet& set, BlendForm form, int mode, int32_t opacity);

// Instruction sets that kernels are compiled for. kReference is the plain per-pixel code.
enum class BlendIsa { kReference, kSse2, kAvx2, kAvx512 };
const char* BlendIsaName(BlendIsa isa);

// The kernels of an instruction set, or nullptr when they were not compiled in or the
// processor lacks the instructions.
const KernelSet* KernelsFor(BlendIsa isa);
// The fastest set the processor runs, chosen once.
const KernelSet& ActiveKernels();
BlendIsa ActiveBlendIsa();

// The rule weight map of a layer drawn with a rule transition: progress p (0..256), sharpness v
// and opacity o. Sharpness 256 is a hard edge at 256 - p; otherwise entry i is
// e = p x (v >> 1) + p + ((i x v) >> 1) - 128 x v, kept as e + 1 below 256 and 256 above; every
// entry is then scaled by o >> 8. Entries may be 0 or negative (such pixels are left alone).
void BuildRuleWeightMap(int32_t progress, int32_t sharpness, int32_t opacity, int32_t map[256]);

}  // namespace corvane::layer
