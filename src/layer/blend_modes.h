// The 19 blend modes: one per-channel function each, F(s, d) of a source value s and a
// destination value d (0..255). This is the only place the modes are written down. Each
// function is a template over its lane type, so the same line serves the plain reference
// kernel (V = int) and every vector instruction set (V = a register of 16-bit lanes, see
// blend_lanes_*.h), and blend_forms.h turns every mode into every kernel form.
//
// A lane type offers +, -, * (the low 16 bits suffice: no product used here exceeds 65535),
// logical shifts of non-negative values, <, == (on values that fit 15 bits) and the helpers
// Min, Max, SubSat(a, b) = max(0, a - b) for a, b >= 0, Select(mask, a, b), Any(mask), DivMin255(a,
// b) = min(255, floor(a / b)) for 0 <= a <= 65535 and 1 <= b <= 512 (the modes keep their divisors
// off 0 themselves: a lane may turn an infinite or undefined quotient into anything), MulHi(a, b) =
// (a x b) >> 16 of signed 16-bit values, Div255(x) = x / 255 for 0 <= x <= 65535 (the vector lanes
// multiply: x / 255 = (x x 0x8081) >> 23 for every such x, because 0x8081 / 2^23 exceeds 1/255 by
// 1/2^24 and x / 2^24 < 1/255), and DarkSoftLightWeight(d), the soft-light weight of a bright
// source over d (entry 256 + d of the table in blend_soft_light.h; lanes may give anything for d >
// 32, where it is not used).
//
// A mode may also say how a clear source pixel (alpha 0, weight 1) moves the destination
// without computing F: d + ((F - d) x 1 >> 8) is d - 1 where F < d and d elsewhere, so all the
// alpha form needs there is whether F < d. Modes that never give less than d declare
// kNeverDarkens (such pixels are left as they are); modes whose F is dear (a division, a table)
// give Keeps(s, d), a mask of the lanes where F >= d, from a few multiplications and comparisons
// of values that fit 16 unsigned bits (== may take any 16-bit value). A test checks both against
// F for every pair.
//
// The modes and the lane helpers are forced inline: a mode that the compiler keeps out of line
// passes its registers through memory on every call, which made the longer modes (the dividing
// ones, soft light) several times dearer than their arithmetic.
//
// Everything here has internal linkage on purpose: each instruction set's translation unit is
// compiled with its own flags and must get its own copies, never another unit's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "layer/blend_soft_light.h"

namespace corvane::layer::blend {
namespace {

// --- The lane type of the reference kernels ---------------------------------------------------

inline int Min(int a, int b) {
  return a < b ? a : b;
}
inline int Max(int a, int b) {
  return a > b ? a : b;
}
inline int SubSat(int a, int b) {
  return a > b ? a - b : 0;
}
inline int Select(bool mask, int a, int b) {
  return mask ? a : b;
}
inline bool Any(bool mask) {
  return mask;
}
inline int DivMin255(int a, int b) {
  return Min(a / b, 255);
}
inline int MulHi(int a, int b) {
  return (a * b) >> 16;
}
inline int DarkSoftLightWeight(int d) {
  return g_soft_light_weights[256 + d];
}

inline int Div255(int x) {
  return x / 255;
}

// --- The modes, by number -----------------------------------------------------------------

struct Normal {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V) {
    return s;
  }
};

struct Add {
  static constexpr bool kNeverDarkens = true;
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Min(s + d, V(255));
  }
};

// Source minus destination.
struct Subtract {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Max(s - d, V(0));
  }
};

struct Multiply {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Div255(s * d);
  }
};

// d = 0 gives 0 for s = 0 and 255 otherwise (an infinite quotient, and none): dividing by 1
// instead gives min(255, 255s), the same.
struct Divide {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return DivMin255(s * 255, Max(d, V(1)));
  }
  // floor(255s / d) >= d where 255s >= d x d (with d = 0 too; the cap changes nothing as d <= 255).
  template <class V>
  [[gnu::always_inline]] static auto Keeps(V s, V d) {
    return SubSat(d * d, s * 255) == V(0);
  }
};

struct Screen {
  static constexpr bool kNeverDarkens = true;  // s >= s x d / 255
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return s + d - Div255(s * d);
  }
};

struct Lighten {
  static constexpr bool kNeverDarkens = true;
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Max(s, d);
  }
};

struct Darken {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Min(s, d);
  }
};

struct Difference {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Max(s - d, d - s);
  }
};

struct Exclusion {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return s + d - (Div255(s * d) << 1);
  }
};

// d < 128: 2sd / 255; d = 128: s; d > 128: s(512 - 2d) / 255 + 2d - 257. One division serves
// both halves, without choosing per half: min(2d, 512 - 2d) is the factor of the lane's half, and
// max(0, 2d - 257) adds nothing in the lower half. At d = 128 the lower formula gives 256s / 255,
// which is s except 256 for s = 255, so that formula with a cap at 255 covers d = 128 too; in the
// upper half the sum never exceeds 255 (s(512 - 2d) / 255 <= 512 - 2d), so one cap serves both.
struct Overlay {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    const V twice = d << 1;
    const V quotient = Div255(s * Min(twice, V(512) - twice));
    return Min(quotient + Max(twice - 257, V(0)), V(255));
  }
};

struct ColourDodge {
  static constexpr bool kNeverDarkens = true;  // 256d / (256 - s) >= d
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return DivMin255(d << 8, V(256) - s);
  }
};

// max(0, 255 - 256(255 - d) / (s + 1)); the quotient is capped at 255, which changes nothing.
struct ColourBurn {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return V(255) - DivMin255((V(255) - d) << 8, s + 1);
  }
  // With e = 255 - d, F < d needs d > 0 and a quotient above e: 256e / (s + 1) >= e + 1, which is
  // 255e > (e + 1)s. Both sides stay below 65536; multiplying by min(d, 1) keeps d = 0.
  template <class V>
  [[gnu::always_inline]] static auto Keeps(V s, V d) {
    const V e = V(255) - d;
    return SubSat(e * 255, (e + 1) * s) * Min(d, V(1)) == V(0);
  }
};

struct LinearBurn {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Max(s + d - 255, V(0));
  }
};

// Overlay with source and destination swapped.
struct HardLight {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Overlay::F(d, s);
  }
};

// With x = s - 128 and the weights of blend_soft_light.h, two of the three cases need no table:
// there t = 16384 - r with r = ceil(sqrt(256 - d)), 1 <= r <= 16.
//  - s < 128: (x t) >> 15 = floor(x / 2 + |x| r / 32768), and 0 < |x| r / 32768 <= 1/16 moves
//    neither an even nor an odd x past the next integer: floor(x / 2), -((129 - s) >> 1).
//  - s >= 128, d > 32: (x t) >> 16 = floor(x / 4 - x r / 65536) with x r / 65536 < 1/32, which
//    is floor(x / 4) except one less where x > 0 is a multiple of 4: (max(x, 1) - 1) >> 2.
//  - s >= 128, d <= 32: (x t) >> 15 = MulHi(2x, t) with t from the table.
// The first two are one sum d - down + up: down = (129 - s) >> 1 is 0 from 128 on and
// up = (max(s, 129) - 129) >> 2 is 0 up to 129. Fewer values alive at once matter here: with
// sixteen registers (AVX2) the three cases side by side spilled to memory.
struct SoftLightMode {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    const V down = Max(V(129) - s, V(0)) >> 1;
    const V up = (Max(s, V(129)) - 129) >> 2;
    const V plain = Min(Max(d - down + up, V(0)), V(255));
    // s >= 128 and d <= 32 at once: both 160 - s and d at most 32. Few lanes are, and the table
    // is read only when one is (a gather, or one read per lane, on the narrower sets).
    const auto dark = Max(d, V(160) - s) < V(33);
    if (!Any(dark)) return plain;
    return Select(dark, Min(d + MulHi((s - 128) << 1, DarkSoftLightWeight(d)), V(255)), plain);
  }
  // Only the first case lowers d (by at least one, down >= 1), and not below 0.
  template <class V>
  [[gnu::always_inline]] static auto Keeps(V s, V d) {
    return Min(SubSat(V(128), s), d) == V(0);
  }
};

// s < 128: max(0, (510s - 65025 + 255d) / 2s), whose numerator is 255(2s + d - 255), so it is 0
// unless 2s + d > 255 (and 0 for s = 0); s = 255: 255; otherwise min(255, 255d / (510 - 2s)).
// Both cases are one division, 255x / u, without choosing per case:
//  - x = max(0, d - max(0, 255 - 2s)) is 2s + d - 255 (or 0) below 128 and d from 128 on; at
//    s = 255 it is raised to at least 1, so that x / 1 caps at 255 whatever d is;
//  - u = min(2s, 510 - 2s) is the divisor of the lane's case, raised to 1 where it is 0 (s = 0,
//    whose x is 0, and s = 255).
struct VividLight {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    const V twice = s << 1;
    const V x = Max(SubSat(d, SubSat(V(255), twice)), s - 254);
    const V u = Max(Min(twice, V(510) - twice), V(1));
    return DivMin255(x * 255, u);
  }
  // floor(255x / u) >= d where 255x >= d x u (u <= 254, so both sides fit).
  template <class V>
  [[gnu::always_inline]] static auto Keeps(V s, V d) {
    const V twice = s << 1;
    const V x = Max(SubSat(d, SubSat(V(255), twice)), s - 254);
    const V u = Max(Min(twice, V(510) - twice), V(1));
    return SubSat(d * u, x * 255) == V(0);
  }
};

struct LinearLight {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Min(Max(d + (s << 1) - 256, V(0)), V(255));
  }
};

struct PinLight {
  template <class V>
  [[gnu::always_inline]] static V F(V s, V d) {
    return Select(s < V(128), Min(d, s << 1), Max(d, (s << 1) - 255));
  }
};

// The table: position = mode number.
using Modes = std::tuple<Normal, Add, Subtract, Multiply, Divide, Screen, Lighten, Darken,
                         Difference, Exclusion, Overlay, ColourDodge, ColourBurn, LinearBurn,
                         HardLight, SoftLightMode, VividLight, LinearLight, PinLight>;
template <size_t I>
using Mode = std::tuple_element_t<I, Modes>;
static_assert(std::tuple_size_v<Modes> == 19);

// A mode's number: its place in the table.
template <class M, size_t I = 0>
constexpr size_t ModeNumber() {
  if constexpr (std::is_same_v<M, Mode<I>>) {
    return I;
  } else {
    return ModeNumber<M, I + 1>();
  }
}

// Whether mode M never gives less than the destination (it says so with kNeverDarkens).
template <class M>
constexpr bool NeverDarkens = requires {
  requires M::kNeverDarkens;
};

}  // namespace
}  // namespace corvane::layer::blend
