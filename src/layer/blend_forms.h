// The four kernel forms, written once over a lane type B (blend_lanes_*.h) and a mode
// (blend_modes.h); MakeKernelSet<B>() instantiates every mode in every form.
//
// A step loads B::kPixels pixels of source and destination, widens them to 16-bit lanes (Lo
// holds some pixels, Hi the others), computes F for every channel and mixes F into the
// destination. Mixing uses d + ((F - d) x w >> 8) = (256d + (F - d) x w) >> 8, which is the
// same value (256d is a multiple of 256, so the floor shift distributes) but never leaves 0..65280
// and so fits unsigned 16-bit lanes. The last pixels of a row go through the same step on a
// zero-padded copy.
//
// Internal linkage throughout (see blend_modes.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "layer/blend_alpha_run.h"
#include "layer/blend_kernels.h"
#include "layer/blend_mode_tables.h"
#include "layer/blend_modes.h"

namespace corvane::layer::blend {
namespace {

template <class B>
using V = typename B::V;

// 256d + (f - d) x w lies in 0..65280, so it may be computed modulo 2^16: the low 16 bits of the
// signed product are enough, and one multiplication does what d x (256 - w) + f x w needs two for.
template <class B>
[[gnu::always_inline]] inline V<B> Mix(V<B> d, V<B> f, V<B> w) {
  return ((d << 8) + (f - d) * w) >> 8;
}

// The modes whose F lane type B reads from their tables (blend_mode_tables.h) instead of
// computing it, B::kTableModes (bit = mode number), where that was measured to be faster; a
// lane type without tables declares none.
template <class B>
constexpr uint32_t TableModes() {
  if constexpr (requires { B::kTableModes; }) {
    return B::kTableModes;
  } else {
    return 0;
  }
}

template <class B, class M>
constexpr bool kReadsTable = (TableModes<B>() >> ModeNumber<M>() & 1u) != 0;

// F of every channel of a step, as the lanes of Lo (lo) and Hi (hi). kAlpha: whether the alpha
// lanes' F is used (only the opaque form writes it); a table read may leave them 0 otherwise.
template <class B, class M, bool kAlpha>
[[gnu::always_inline]] inline void ModeLanes(typename B::Bytes s, typename B::Bytes d, V<B> dl,
                                             V<B> dh, V<B>& lo, V<B>& hi) {
  if constexpr (kReadsTable<B, M>) {
    B::template LookUp<kAlpha>(ModeTable(ModeNumber<M>()), s, d, lo, hi);
  } else {
    lo = M::F(B::Lo(s), dl);
    hi = M::F(B::Hi(s), dh);
  }
}

// The rule weight of each pixel (0 for a weight of 1 or less, which leaves the pixel alone), as
// one 32-bit value per pixel: gathered from the map where the lane type can, else read one by one.
template <class B>
[[gnu::always_inline]] inline typename B::Bytes RuleWeights(const uint8_t* rule,
                                                            const int32_t* map) {
  if constexpr (requires { B::GatherRuleWeights(rule, map); }) {
    return B::GatherRuleWeights(rule, map);
  } else {
    alignas(64) uint32_t weights[B::kPixels];
    for (int i = 0; i < B::kPixels; ++i) {
      const int32_t w = map[rule[4 * i]];
      weights[i] = w <= 1 ? 0u : static_cast<uint32_t>(w);
    }
    return B::Load(reinterpret_cast<const uint8_t*>(weights));
  }
}

// Each form: Step(dst, src, rule, params) for B::kPixels pixels.
template <class B, class M, bool kFull>
struct OpaqueForm {
  [[gnu::always_inline]] static void Step(uint8_t* dst, const uint8_t* src, const uint8_t*,
                                          const BlendParams& p) {
    const typename B::Bytes s = B::Load(src), d = B::Load(dst);
    const V<B> dl = B::Lo(d), dh = B::Hi(d);
    V<B> lo, hi;
    ModeLanes<B, M, true>(s, d, dl, dh, lo, hi);
    if constexpr (!kFull) {
      const V<B> w(p.opacity);
      lo = Mix<B>(dl, lo, w);
      hi = Mix<B>(dh, hi, w);
    }
    B::Store(dst, B::Pack(lo, hi));
  }
};

// Runs of pixels of one alpha value are common (the clear and the solid parts of a picture) and
// take a shorter way to the same bytes:
//  - alpha 255 weighs 256, and d + ((F - d) x 256 >> 8) is F;
//  - alpha 0 weighs 1 at opacity 256, and d + ((F - d) x 1 >> 8) is d - 1 where F < d and d
//    elsewhere (a mode may tell where F < d without computing F, or that it never is); below
//    opacity 256 it weighs (opacity x 1) >> 8 = 0 and changes nothing.
template <class B, class M, bool kFull>
struct AlphaForm {
  [[gnu::always_inline]] static void Step(uint8_t* dst, const uint8_t* src, const uint8_t*,
                                          const BlendParams& p) {
    const typename B::Bytes s = B::Load(src), d = B::Load(dst);
    const AlphaRun run = B::RunOf(s);
    if (run == AlphaRun::kClear) {
      if constexpr (kFull && !NeverDarkens<M>) B::Store(dst, ClearBytes(s, d));
      return;
    }
    if (kFull && run == AlphaRun::kSolid) {
      B::Store(dst, B::KeepAlpha(ModeBytes(s, d), d));
      return;
    }
    const V<B> sl = B::Lo(s), sh = B::Hi(s), dl = B::Lo(d), dh = B::Hi(d);
    V<B> wl = B::AlphaOf(sl) + 1, wh = B::AlphaOf(sh) + 1;
    if constexpr (!kFull) {
      const V<B> opacity(p.opacity);
      wl = (wl * opacity) >> 8;
      wh = (wh * opacity) >> 8;
    }
    V<B> fl, fh;
    ModeLanes<B, M, false>(s, d, dl, dh, fl, fh);
    const V<B> lo = Mix<B>(dl, fl, wl), hi = Mix<B>(dh, fh, wh);
    B::Store(dst, B::KeepAlpha(B::Pack(lo, hi), d));
  }

  // A clear step at opacity 256: d - 1 in each colour byte where F < d (see blend_modes.h).
  [[gnu::always_inline]] static typename B::Bytes ClearBytes(typename B::Bytes s,
                                                             typename B::Bytes d) {
    if constexpr (requires(V<B> x) { M::Keeps(x, x); }) {
      const V<B> dl = B::Lo(d), dh = B::Hi(d);
      const V<B> lo = Select(M::Keeps(B::Lo(s), dl), dl, dl - 1);
      const V<B> hi = Select(M::Keeps(B::Hi(s), dh), dh, dh - 1);
      return B::KeepAlpha(B::Pack(lo, hi), d);
    } else {
      return B::DecrementAbove(d, ModeBytes(s, d));
    }
  }

  // F of every byte (the alpha bytes' values are of no use).
  [[gnu::always_inline]] static typename B::Bytes ModeBytes(typename B::Bytes s,
                                                            typename B::Bytes d) {
    if constexpr (std::is_same_v<M, Normal>) {
      return s;
    } else {
      V<B> lo, hi;
      ModeLanes<B, M, false>(s, d, B::Lo(d), B::Hi(d), lo, hi);
      return B::Pack(lo, hi);
    }
  }
};

template <class B, class M>
struct RuleForm {
  [[gnu::always_inline]] static void Step(uint8_t* dst, const uint8_t* src, const uint8_t* rule,
                                          const BlendParams& p) {
    const typename B::Bytes s = B::Load(src), d = B::Load(dst);
    const typename B::Bytes w = RuleWeights<B>(rule, p.map);
    const V<B> dl = B::Lo(d), dh = B::Hi(d);
    V<B> fl, fh;
    ModeLanes<B, M, false>(s, d, dl, dh, fl, fh);
    const V<B> lo = Mix<B>(dl, fl, B::PerPixelLo(w));
    const V<B> hi = Mix<B>(dh, fh, B::PerPixelHi(w));
    B::Store(dst, B::KeepAlpha(B::Pack(lo, hi), d));
  }
};

// Mode 0 weighs by sa, the other modes by sa + 1.
template <class B, class M>
struct RuleAlphaForm {
  [[gnu::always_inline]] static void Step(uint8_t* dst, const uint8_t* src, const uint8_t* rule,
                                          const BlendParams& p) {
    constexpr int kAlphaBias = std::is_same_v<M, Normal> ? 0 : 1;
    const typename B::Bytes s = B::Load(src), d = B::Load(dst);
    const typename B::Bytes w = RuleWeights<B>(rule, p.map);
    const V<B> sl = B::Lo(s), sh = B::Hi(s), dl = B::Lo(d), dh = B::Hi(d);
    V<B> fl, fh;
    ModeLanes<B, M, false>(s, d, dl, dh, fl, fh);
    const V<B> lo = B::BlendWide(dl, fl, B::PerPixelLo(w), B::AlphaOf(sl) + kAlphaBias);
    const V<B> hi = B::BlendWide(dh, fh, B::PerPixelHi(w), B::AlphaOf(sh) + kAlphaBias);
    B::Store(dst, B::KeepAlpha(B::Pack(lo, hi), d));
  }
};

// How far ahead of a step its row is asked into the cache. The compositor draws each layer over a
// band of rows at a time (compose.cpp), so every band starts a new stream for each layer; the
// processor's own prefetcher picks such a stream up too late, and a kernel that waits for memory
// cannot work meanwhile. Of the distances tried (0.5 to 8 KB, bench/compose_bench.cpp), 4 KB
// overlapped the blending with the memory traffic best.
constexpr uintptr_t kPrefetchBytes = 4096;

// A hint only: an address past the end of a buffer is harmless (prefetching never faults), and
// computing it as an integer keeps the pointer arithmetic inside the buffer.
inline void Prefetch(const uint8_t* p, bool write) {
  const auto ahead = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + kPrefetchBytes);
  if (write) {
    __builtin_prefetch(ahead, 1, 3);
  } else {
    __builtin_prefetch(ahead, 0, 3);
  }
}

// A whole row: full steps, then the rest on padded copies.
template <class B, class Form>
void Row(uint8_t* dst, const uint8_t* src, const uint8_t* rule, const BlendParams& p,
         int32_t pixels) {
  constexpr int kStep = B::kPixels;
  int32_t i = 0;
  if (p.prefetch) {
    for (; i + kStep <= pixels; i += kStep) {
      Prefetch(src + 4 * i, false);
      Prefetch(dst + 4 * i, true);
      Form::Step(dst + 4 * i, src + 4 * i, rule ? rule + 4 * i : nullptr, p);
    }
  }
  for (; i + kStep <= pixels; i += kStep) {
    Form::Step(dst + 4 * i, src + 4 * i, rule ? rule + 4 * i : nullptr, p);
  }
  const int32_t rest = pixels - i;
  if (rest <= 0) return;
  alignas(64) uint8_t d[4 * kStep] = {}, s[4 * kStep] = {}, r[4 * kStep] = {};
  const size_t bytes = 4 * static_cast<size_t>(rest);
  std::memcpy(d, dst + 4 * i, bytes);
  std::memcpy(s, src + 4 * i, bytes);
  if (rule) std::memcpy(r, rule + 4 * i, bytes);
  Form::Step(d, s, r, p);
  std::memcpy(dst + 4 * i, d, bytes);
}

// Mode 0 at full opacity without alpha is a copy, alpha bytes included.
inline void CopyRow(uint8_t* dst, const uint8_t* src, const uint8_t*, const BlendParams&,
                    int32_t pixels) {
  std::memcpy(dst, src, 4 * static_cast<size_t>(pixels));
}

template <class B, size_t... I>
KernelSet MakeKernelSet(std::index_sequence<I...>) {
  KernelSet k{};
  ((k.opaque[2 * I] = &Row<B, OpaqueForm<B, Mode<I>, false>>,
    k.opaque[2 * I + 1] = &Row<B, OpaqueForm<B, Mode<I>, true>>,
    k.alpha[2 * I] = &Row<B, AlphaForm<B, Mode<I>, false>>,
    k.alpha[2 * I + 1] = &Row<B, AlphaForm<B, Mode<I>, true>>,
    k.rule[2 * I] = k.rule[2 * I + 1] = &Row<B, RuleForm<B, Mode<I>>>,
    k.rule_alpha[I] = &Row<B, RuleAlphaForm<B, Mode<I>>>),
   ...);
  k.opaque[1] = &CopyRow;
  return k;
}

// min(255, a / b) lane by lane over whole registers (see QuotientsFor in blend_isa_sets.h).
template <class B>
void Quotients(const uint16_t* a, const uint16_t* b, uint16_t* q, int32_t n) {
  constexpr int32_t kLanes = sizeof(typename B::Bytes) / 2;
  for (int32_t i = 0; i + kLanes <= n; i += kLanes) {
    const V<B> x(B::Load(reinterpret_cast<const uint8_t*>(a + i)));
    const V<B> y(B::Load(reinterpret_cast<const uint8_t*>(b + i)));
    B::Store(reinterpret_cast<uint8_t*>(q + i), DivMin255(x, y).v);
  }
}

// The kernels read the soft-light weights and the mode tables, so a kernel set exists only once
// they do.
template <class B>
KernelSet MakeKernelSet() {
  static_assert((TableModes<B>() & ~kModesWithTables) == 0, "a mode without a table");
  BuildSoftLightWeights();
  if constexpr (TableModes<B>() != 0) BuildModeTables();
  return MakeKernelSet<B>(std::make_index_sequence<kBlendModeCount>{});
}

}  // namespace
}  // namespace corvane::layer::blend
