// The image operations' pixel work, on small buffers with values worked out from the formulas.
#include "effects/effect_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace corvane::effects {
namespace {

using image::PixelBuffer;
using Pixels = std::vector<uint32_t>;

PixelBuffer BufferOf(int32_t w, int32_t h, const Pixels& pixels) {
  PixelBuffer b;
  EXPECT_TRUE(b.Resize(w, h));
  for (int32_t i = 0; i < w * h; ++i) {
    uint8_t* p = b.Row(i / w) + (i % w) * 4;
    for (int c = 0; c < 4; ++c) p[c] = uint8_t(pixels[i] >> (8 * c));
  }
  return b;
}

Pixels PixelsOf(const PixelBuffer& b) {
  Pixels out;
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) out.push_back(b.PixelAt(x, y));
  }
  return out;
}

struct ColourCase {
  const char* what;
  void (*apply)(PixelBuffer&, PixelRect);
  uint32_t in, out;
};

TEST(EffectOps, PerPixelColourFormulas) {
  const ColourCase cases[] = {
      {"brightness 128 keeps", [](PixelBuffer& b, PixelRect r) { Brightness(b, r, 128); },
       0x80123456, 0x80123456},
      {"brightness 0 darkens by 128", [](PixelBuffer& b, PixelRect r) { Brightness(b, r, 0); },
       0x7F90FF10, 0x7F107F00},
      {"brightness 200 lightens by 72", [](PixelBuffer& b, PixelRect r) { Brightness(b, r, 200); },
       0x01C80010, 0x01FF4858},
      {"threshold 0 whitens", [](PixelBuffer& b, PixelRect r) { Threshold(b, r, 0); }, 0x33000000,
       0x33FFFFFF},
      // 0x40 + 0x50 + 0x60 = 240 = 3 x 80: white at 80, black at 81.
      {"threshold at the sum", [](PixelBuffer& b, PixelRect r) { Threshold(b, r, 80); }, 0x90405060,
       0x90FFFFFF},
      {"threshold above the sum", [](PixelBuffer& b, PixelRect r) { Threshold(b, r, 81); },
       0x90405060, 0x90000000},
      {"negative", [](PixelBuffer& b, PixelRect r) { Negative(b, r); }, 0x12345678, 0x12CBA987},
      // Y = (117 x 0x30 + 601 x 0x20 + 306 x 0x10) x 1024 = 30457856: blue clamps to 0, green
      // (30457856 - 287585) >> 20 = 28, red (30457856 + 18748416) >> 20 = 46.
      {"sepia", [](PixelBuffer& b, PixelRect r) { Sepia(b, r); }, 0xAA102030, 0xAA2E1C00},
      {"sepia of white", [](PixelBuffer& b, PixelRect r) { Sepia(b, r); }, 0xFFFFFFFF, 0xFFFFFED2},
      {"fill 1", [](PixelBuffer& b, PixelRect r) { Fill(b, r, 1, 0x123456); }, 0x00ABCDEF,
       0xFF123456},
      {"fill 2 sets alpha", [](PixelBuffer& b, PixelRect r) { Fill(b, r, 2, 0x40); }, 0xFFABCDEF,
       0x40ABCDEF},
      {"fill 3 sets colours", [](PixelBuffer& b, PixelRect r) { Fill(b, r, 3, 0x123456); },
       0x40ABCDEF, 0x40123456},
      {"saturation 0 greys", [](PixelBuffer& b, PixelRect r) { Saturation(b, r, 0); }, 0xFF0030C0,
       0xFF505050},
      // Tone 0x40 in red halves it (x - x x 64 >> 7), 0xC0 in blue moves half way to white.
      {"tone", [](PixelBuffer& b, PixelRect r) { Tone(b, r, 0x4080C0); }, 0x80802000, 0x8040207F},
  };
  for (const ColourCase& c : cases) {
    PixelBuffer b = BufferOf(2, 1, {c.in, 0x01020304});
    c.apply(b, {0, 0, 1, 1});
    EXPECT_EQ(PixelsOf(b), (Pixels{c.out, 0x01020304})) << c.what;  // outside the rectangle: kept
  }
}

TEST(EffectOps, FlipsMirrorTheRectangleOnly) {
  PixelBuffer b = BufferOf(3, 2, {1, 2, 3, 4, 5, 6});
  FlipHorizontal(b, {0, 0, 2, 2});
  EXPECT_EQ(PixelsOf(b), (Pixels{2, 1, 3, 5, 4, 6}));
  FlipVertical(b, {1, 0, 3, 2});
  EXPECT_EQ(PixelsOf(b), (Pixels{2, 4, 6, 5, 1, 3}));
}

TEST(EffectOps, MosaicBlocksMeetAtTheCentre) {
  // 5 columns, centre 2, blocks of 2: corners at 0, 2 and 4, so blocks [0,2), [2,4), [4,5).
  PixelBuffer b = BufferOf(5, 1, {0x10, 0x20, 0x30, 0x41, 0x50});
  Mosaic(b, {0, 0, 5, 1}, 2);
  EXPECT_EQ(PixelsOf(b), (Pixels{0x18, 0x18, 0x38, 0x38, 0x50}));
  PixelBuffer same = BufferOf(3, 1, {1, 2, 3});
  Mosaic(same, {0, 0, 3, 1}, 1);
  EXPECT_EQ(PixelsOf(same), (Pixels{1, 2, 3}));
  // Alpha is kept; colours average per block. 3 columns, centre 1: blocks [0,1) and [1,3).
  PixelBuffer alpha = BufferOf(3, 1, {0xFF000000, 0x10000004, 0x20000008});
  Mosaic(alpha, {0, 0, 3, 1}, 2);
  EXPECT_EQ(PixelsOf(alpha), (Pixels{0xFF000000, 0x10000006, 0x20000006}));
}

TEST(EffectOps, BlursDivideByThePixelsInside) {
  // Variant 3: the pixel and n = 2 columns to its right, inside the rectangle.
  PixelBuffer b = BufferOf(4, 1, {0xFF000003, 0x80000006, 0x40000009, 0x2000000F});
  Blur(b, {0, 0, 4, 1}, 3, 2, false);
  EXPECT_EQ(PixelsOf(b), (Pixels{0xFF000006, 0x8000000A, 0x4000000C, 0x2000000F}));
  PixelBuffer with_alpha = BufferOf(2, 1, {0xFF000000, 0x01000000});
  Blur(with_alpha, {0, 0, 2, 1}, 3, 1, true);
  EXPECT_EQ(PixelsOf(with_alpha), (Pixels{0x80000000, 0x01000000}));
  // The blur reads only the rectangle: the last column of it averages itself alone.
  PixelBuffer clipped = BufferOf(3, 1, {2, 4, 100});
  Blur(clipped, {0, 0, 2, 1}, 3, 5, false);
  EXPECT_EQ(PixelsOf(clipped), (Pixels{3, 4, 100}));
  // Variant 2 (square, centred) on 3 x 1 with n = 1: (a + b) / 2, (a + b + c) / 3, (b + c) / 2.
  PixelBuffer square = BufferOf(3, 1, {3, 6, 12});
  Blur(square, {0, 0, 3, 1}, 2, 1, false);
  EXPECT_EQ(PixelsOf(square), (Pixels{4, 7, 9}));
  // Variant 4 (down) and 7 (diagonal).
  PixelBuffer down = BufferOf(1, 3, {3, 6, 12});
  Blur(down, {0, 0, 1, 3}, 4, 1, false);
  EXPECT_EQ(PixelsOf(down), (Pixels{4, 9, 12}));
  PixelBuffer diagonal = BufferOf(2, 2, {2, 50, 50, 8});
  Blur(diagonal, {0, 0, 2, 2}, 7, 3, false);
  EXPECT_EQ(PixelsOf(diagonal), (Pixels{5, 50, 50, 8}));
}

TEST(EffectOps, ScatterTakesNeighboursInsideTheRectangle) {
  PixelBuffer b = BufferOf(3, 3, {1, 1, 1, 1, 9, 1, 1, 1, 1});
  std::mt19937 random(7);
  Scatter(b, {0, 0, 3, 3}, 2, random);
  // The centre never keeps itself; every pixel comes from the picture.
  EXPECT_EQ(b.PixelAt(1, 1), 1u);
  for (uint32_t p : PixelsOf(b)) EXPECT_TRUE(p == 1 || p == 9);
}

TEST(EffectOps, CropKeepsTheChosenSidesOfTheVisibleBox) {
  // Visible (alpha above 0x10) only at (1, 1) and (2, 1) of a 4 x 3 buffer.
  PixelBuffer b = BufferOf(4, 3, {0, 0, 0, 0, 0, 0x20000000, 0xFF000000, 0x10000000, 0, 0, 0, 0});
  struct Case {
    int32_t sides;
    PixelRect want;
  } cases[] = {
      {0, {0, 0, 4, 3}}, {1, {0, 0, 3, 3}}, {2, {1, 0, 4, 3}},
      {4, {0, 0, 4, 2}}, {8, {0, 1, 4, 3}}, {15, {1, 1, 3, 2}},
  };
  for (const Case& c : cases) {
    const PixelRect r = CropRect(b, {0, 0, 4, 3}, c.sides, 0x10);
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int32_t>{c.want.left, c.want.top, c.want.right, c.want.bottom}))
        << c.sides;
  }
  const PixelRect none = CropRect(b, {0, 0, 4, 3}, 15, 0xFF);
  EXPECT_EQ(none.width(), 4);
}

TEST(EffectOps, MarginsGrowWithGreyAndCut) {
  PixelBuffer from = BufferOf(2, 1, {0xFF000001, 0xFF000002});
  PixelBuffer grown;
  ASSERT_TRUE(grown.Resize(3, 2));
  PlaceOnCanvas(from, {0, 0, 2, 1}, 1, 1, grown);
  EXPECT_EQ(PixelsOf(grown),
            (Pixels{0x00808080, 0x00808080, 0x00808080, 0x00808080, 0xFF000001, 0xFF000002}));
  PixelBuffer cut;
  ASSERT_TRUE(cut.Resize(1, 1));
  PlaceOnCanvas(from, {0, 0, 2, 1}, -1, 0, cut);
  EXPECT_EQ(PixelsOf(cut), (Pixels{0xFF000002}));
}

TEST(EffectOps, PasteFollowsTheAlphaFormulas) {
  struct Case {
    const char* what;
    uint32_t dest, source;
    int32_t opacity, dest_opacity;
    uint32_t want;
  } cases[] = {
      {"opaque over anything", 0xFF102030, 0xFF405060, 256, -1, 0xFF405060},
      {"transparent source keeps", 0xFF102030, 0x00405060, 256, -1, 0xFF102030},
      // dA 0, sA 0x80: A = 0x80, R = 256: colours become the source's.
      {"onto transparent", 0x00102030, 0x80405060, 256, -1, 0x80405060},
      // dA 255, sA 128: A = 255 + 128 - 128 = 255; R(255, 128) = 128: halfway (d + (s-d)/2).
      {"half over opaque", 0xFF000000, 0x80FEFEFE, 256, -1, 0xFF7F7F7F},
      // o = 128, dA 255, sA 255: P = 255, A = 255 - ((128 x 0 + 255) >> 8) = 255; R = 256:
      // d + ((s - d) x 128 x 256 >> 16) = d + (s - d) / 2.
      {"half opacity", 0xFF000000, 0xFF808080, 128, -1, 0xFF404040},
      // Selector 35: the destination's alpha 255 scaled by opacity 0 is 0, so the source wins.
      {"destination opacity", 0xFF000000, 0x10808080, 256, 0, 0x10808080},
  };
  for (const Case& c : cases) {
    PixelBuffer dest = BufferOf(1, 1, {c.dest});
    PixelBuffer source = BufferOf(1, 1, {c.source});
    Paste(source, dest, 0, 0, c.opacity, c.dest_opacity);
    EXPECT_EQ(dest.PixelAt(0, 0), c.want) << c.what;
  }
}

TEST(EffectOps, PastesTouchOnlyTheOverlap) {
  PixelBuffer dest = BufferOf(3, 2, {1, 2, 3, 4, 5, 6});
  PixelBuffer source = BufferOf(2, 2, {0xFF0000AA, 0xFF0000BB, 0xFF0000CC, 0xFF0000DD});
  Paste(source, dest, 2, -1, 256, -1);
  EXPECT_EQ(PixelsOf(dest), (Pixels{1, 2, 0xFF0000CC, 4, 5, 6}));
  Paste(source, dest, -5, 0, 256, -1);  // wholly outside
  EXPECT_EQ(PixelsOf(dest), (Pixels{1, 2, 0xFF0000CC, 4, 5, 6}));
}

TEST(EffectOps, PasteThroughWeighsByTheStencil) {
  PixelBuffer dest = BufferOf(2, 1, {0x00000000, 0x00000000});
  PixelBuffer source = BufferOf(2, 1, {0xFFFFFFFF, 0xFFFFFFFF});
  PixelBuffer stencil = BufferOf(1, 1, {0x000000FF});  // narrower: the second pixel is outside
  PasteThrough(source, dest, stencil, 0, 0, 256);
  EXPECT_EQ(PixelsOf(dest), (Pixels{0xFFFFFFFF, 0}));
  PixelBuffer half = BufferOf(1, 1, {0});
  PixelBuffer mid = BufferOf(1, 1, {0x0000007F});
  PasteThrough(BufferOf(1, 1, {0xFFFFFFFF}), half, mid, 0, 0, 256);  // k = 128
  EXPECT_EQ(half.PixelAt(0, 0), 0x7F7F7F7Fu);
}

TEST(EffectOps, MasksCompareWholePixels) {
  const PixelBuffer source = BufferOf(3, 1, {0xFF000001, 0x80000002, 7});
  PixelBuffer difference = BufferOf(2, 1, {0xFF000001, 0x81000002});
  Mask(source, difference, false);
  EXPECT_EQ(PixelsOf(difference), (Pixels{0, 0x80000002}));
  PixelBuffer same = BufferOf(2, 1, {0xFF000001, 0x81000002});
  Mask(source, same, true);
  EXPECT_EQ(PixelsOf(same), (Pixels{0xFF000001, 0}));
}

TEST(EffectOps, ScalersMapOutputToSource) {
  const PixelBuffer from = BufferOf(2, 2, {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
  struct Case {
    int method;
    Pixels want;
  } cases[] = {
      {10, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF}},
      // Bilinear: the ends meet, the middle mixes (0 x 128 + 255 x 128) >> 8 = 127.
      {21, {0xFF000000, 0xFF00007F, 0xFF0000FF}},
      {41, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF}},
  };
  for (const Case& c : cases) {
    PixelBuffer to;
    ASSERT_TRUE(to.Resize(static_cast<int32_t>(c.want.size()), 1));
    Scale(from, {0, 0, 2, 1}, c.method, to, nullptr);
    EXPECT_EQ(PixelsOf(to), c.want) << c.method;
  }
  // Area averaging down to one pixel, plain and weighted by alpha.
  const PixelBuffer mixed = BufferOf(2, 1, {0x00FFFFFF, 0xFF000010});
  PixelBuffer plain, weighted;
  ASSERT_TRUE(plain.Resize(1, 1));
  ASSERT_TRUE(weighted.Resize(1, 1));
  Scale(mixed, {0, 0, 2, 1}, 41, plain, nullptr);
  Scale(mixed, {0, 0, 2, 1}, 51, weighted, nullptr);
  EXPECT_EQ(plain.PixelAt(0, 0), 0x7F7F7F87u);
  EXPECT_EQ(weighted.PixelAt(0, 0), 0x7F000010u);
  // A rectangle reaching outside the source reads 0 there.
  PixelBuffer outside;
  ASSERT_TRUE(outside.Resize(2, 1));
  Scale(from, {1, 0, 3, 1}, 10, outside, nullptr);
  EXPECT_EQ(PixelsOf(outside), (Pixels{0xFF0000FF, 0}));
}

TEST(EffectOps, TransformsTurnAndMirror) {
  const PixelBuffer from = BufferOf(3, 2, {1, 2, 3, 4, 5, 6});
  struct Case {
    int variant;
    int32_t w, h;
    Pixels want;
  } cases[] = {
      {1, 2, 3, {4, 1, 5, 2, 6, 3}}, {2, 3, 2, {6, 5, 4, 3, 2, 1}}, {3, 2, 3, {3, 6, 2, 5, 1, 4}},
      {4, 2, 3, {1, 4, 2, 5, 3, 6}}, {9, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    PixelBuffer to;
    ASSERT_TRUE(to.Resize(c.w, c.h));
    Transform(from, c.variant, to);
    EXPECT_EQ(PixelsOf(to), c.want) << c.variant;
  }
}

TEST(EffectOps, WavesShiftRowsBySineAndColumnsByCosine) {
  // Amplitude 2, phase 90: row 0 reads sin(90 deg) x 2 = 2 columns to the right (clamped).
  PixelBuffer b = BufferOf(4, 1, {1, 2, 3, 4});
  Wave(b, {0, 0, 4, 1}, 1, 2, 90);
  EXPECT_EQ(PixelsOf(b), (Pixels{3, 4, 4, 4}));
  // Vertical with phase 0: cos(0 + x) x 1 truncates to 1 for column 0 only.
  PixelBuffer v = BufferOf(2, 2, {1, 2, 3, 4});
  Wave(v, {0, 0, 2, 2}, 2, 1, 0);
  EXPECT_EQ(PixelsOf(v), (Pixels{3, 2, 3, 4}));
  // Amplitude 0 changes nothing.
  PixelBuffer still = BufferOf(2, 2, {1, 2, 3, 4});
  Wave(still, {0, 0, 2, 2}, 3, 0, 45);
  EXPECT_EQ(PixelsOf(still), (Pixels{1, 2, 3, 4}));
}

TEST(EffectOps, SwirlOfZeroKeepsAndHalfTurnTurnsTheCentre) {
  PixelBuffer b = BufferOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Swirl(b, {0, 0, 3, 3}, 0);
  EXPECT_EQ(PixelsOf(b), (Pixels{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // 3 x 3: diagonal 4, 3 table entries; distance 1 turns by 180 x (3 - 1 - 1) / 2 = 90 degrees.
  Swirl(b, {0, 0, 3, 3}, 1800);
  EXPECT_EQ(b.PixelAt(1, 1), 5u);
  EXPECT_EQ(b.PixelAt(2, 1), 8u);  // offset (1, 0) turned by 90 degrees reads offset (0, 1)
}

TEST(EffectOps, AlphaCutClearsFromTheColumnOn) {
  PixelBuffer b = BufferOf(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
  AlphaCut(b, {1, 0, 4, 1}, 2);
  EXPECT_EQ(PixelsOf(b), (Pixels{0xFF000001, 0xFF000002, 0xFF000003, 0x00000004}));
}

}  // namespace
}  // namespace corvane::effects
