/*
 * Draws every demo picture on Canvas objects. Backgrounds come from the helpers in the anonymous
 * namespace: a three-stop sky, seeded stars, a moon and a row of lit buildings. Characters are
 * built from unions of signed-distance shapes, and the interface plates and buttons from rounded
 * boxes. Each picture is painted back to front, so later fills cover earlier ones. Every Random is
 * seeded with a fixed number, so the same pixels come out on each run. AllPictures gathers the
 * pictures with their output paths and whether they keep an alpha channel.
 */
#include "demo_assets/art.h"

#include <algorithm>
#include <cmath>

namespace corvane::demo_assets {
namespace {

// The palette: night blues and violets, with warm dusk tones as the accent.
const uint32_t kInk = 0x1A1428;       // outlines
const uint32_t kNightTop = 0x070B20;  // sky at the zenith
const uint32_t kNightLow = 0x26305E;  // sky near the horizon
const uint32_t kDuskTop = 0x3B2A5E;   // evening sky, top
const uint32_t kDuskMid = 0xD9745C;   // evening sky above the horizon
const uint32_t kDuskLow = 0xF7C27A;   // horizon glow
const uint32_t kMoon = 0xFFF4D6;
const uint32_t kSkinLight = 0xFFE6D5;
const uint32_t kSkinShade = 0xF3C5AE;

// A sky of three stops: top at y 0, middle at `mid_y`, low at `low_y` and below.
void Sky(Canvas& c, uint32_t top, uint32_t mid, uint32_t low, double mid_y, double low_y) {
  // Each row takes one colour, sampled at the pixel centre. With TitleBackground's stops (mid 260,
  // low 470), row 129 sits at 129.5/260 ≈ 0.5 between top and middle, and row 365 at (365.5 −
  // 260)/210 ≈ 0.5 between middle and low. Rows past low_y are clamped to the low colour.
  for (int y = 0; y < c.height(); ++y) {
    const double fy = y + 0.5;
    const Rgba colour =
        fy < mid_y ? Mix(Hex(top), Hex(mid), fy / mid_y)
                   : Mix(Hex(mid), Hex(low), std::min(1.0, (fy - mid_y) / (low_y - mid_y)));
    for (int x = 0; x < c.width(); ++x) c.at(x, y) = colour;
  }
}

void Stars(Canvas& c, uint32_t seed, int count, int max_y) {
  // Each star takes four draws in a fixed order (x, y, radius, brightness). Raising `count`
  // therefore keeps the earlier stars where they were, but any change to the draws moves every
  // later star.
  Random random(seed);
  for (int i = 0; i < count; ++i) {
    const double x = random.Unit() * c.width(), y = random.Unit() * max_y;
    const double r = 0.6 + random.Unit() * 1.1;
    const double brightness = 0.35 + random.Unit() * 0.65;
    // The 9-by-9 box holds the largest star (radius up to 1.7 plus one pixel of anti-aliasing). It
    // keeps Fill from visiting the whole canvas once per star.
    const Canvas::Box box{int(x) - 4, int(y) - 4, int(x) + 5, int(y) + 5};
    c.Fill(Circle(x, y, r), Solid(Hex(0xFFFFFF, 255 * brightness)), 1.0, box);
  }
}

void Moon(Canvas& c, double x, double y, double r, bool crescent) {
  const Canvas::Box box{int(x - r * 4), int(y - r * 4), int(x + r * 4), int(y + r * 4)};
  // Glow takes no box and walks the whole canvas, with the halo reaching 2.5 radii past the disc.
  // The box of four radii a side bounds only the disc fill.
  c.Glow(Circle(x, y, r), Hex(0xB8C4FF), r * 2.5, 0.35);
  Shape disc = Circle(x, y, r);
  // The crescent is the disc minus a smaller circle shifted right and up, which leaves the lit
  // edge on the left.
  if (crescent) disc = Subtract(disc, Circle(x + r * 0.45, y - r * 0.2, r * 0.85));
  c.Fill(disc, Vertical(Hex(kMoon), Hex(0xE8D8B0), y - r, y + r), 1.0, box);
}

// A row of buildings along `base`, some windows lit.
void Town(Canvas& c, uint32_t seed, double base, double min_h, double max_h, uint32_t colour,
          double lit) {
  Random random(seed);
  // Starting left of the canvas means the first building's left edge never shows. Buildings are
  // 30..80 px wide with 2 px gaps.
  double x = -10;
  while (x < c.width()) {
    // Each building takes two draws, plus one per window slot, in order. Any change to sizes or
    // window spacing therefore reshuffles every building to its right.
    const double w = 30 + random.Unit() * 50, h = min_h + random.Unit() * (max_h - min_h);
    const Canvas::Box box{int(x) - 1, int(base - h) - 1, int(x + w) + 2, int(base) + 2};
    c.Fill(RoundedBox(x, base - h, x + w, base + 4, 1.5), Solid(Hex(colour)), 1.0, box);
    // Window slots sit on an 11 px by 12 px grid. It runs from 8 px below the roof to 8 px above
    // the base, and from 6 px inside the left side to 8 px inside the right. `lit` is the chance
    // that a slot is lit.
    for (double wy = base - h + 8; wy < base - 8; wy += 12) {
      for (double wx = x + 6; wx < x + w - 8; wx += 11) {
        if (random.Unit() < lit) {
          c.Fill(RoundedBox(wx, wy, wx + 5, wy + 6, 1), Solid(Hex(0xFFD98A, 220)), 1.0,
                 {int(wx) - 1, int(wy) - 1, int(wx) + 7, int(wy) + 8});
        }
      }
    }
    x += w + 2;
  }
}

}  // namespace

Canvas TitleBackground() {
  Canvas c(kScreenWidth, kScreenHeight);
  Sky(c, kNightTop, 0x1D1F4F, 0x4A3470, 260, 470);
  Stars(c, 7, 140, 330);
  Moon(c, 548, 92, 40, false);
  Town(c, 11, 480, 40, 150, 0x0D0C1E, 0.18);
  return c;
}

Canvas RiversideBackground() {
  Canvas c(kScreenWidth, kScreenHeight);
  Sky(c, kDuskTop, kDuskMid, kDuskLow, 220, 320);
  // The setting sun and the far bank.
  c.Glow(Circle(200, 318, 34), Hex(0xFFE0A0), 120, 0.45);
  c.Fill(Circle(200, 318, 34), Solid(Hex(0xFFEDC0)), 1.0, {150, 270, 250, 370});
  Town(c, 23, 330, 12, 70, 0x4A3050, 0.10);
  // The river: darker towards the viewer, with bands of reflected light under the sun.
  c.Fill(RoundedBox(-20, 330, 660, 500, 0), Vertical(Hex(0x9A6A8A), Hex(0x2A2040), 330, 480), 1.0,
         {0, 330, kScreenWidth, kScreenHeight});
  // Bands step further apart and widen towards the viewer. The first, at y 336, has a half width
  // of 9.5 px plus up to 20 px, and the step there is 7.5 px, growing by one pixel for every 12 px
  // further down. Centres jitter up to 15 px either side of the sun's x of 200.
  Random random(31);
  for (double y = 336; y < 470; y += 7 + (y - 330) / 12) {
    const double half = 8 + (y - 330) * 0.25 + random.Unit() * 20;
    const double x = 200 + (random.Unit() - 0.5) * 30;
    c.Fill(Capsule(x - half, y, x + half, y, 1.2), Solid(Hex(0xFFE0B0, 150)), 1.0,
           {int(x - half) - 3, int(y) - 3, int(x + half) + 4, int(y) + 4});
  }
  // The near bank with grass.
  c.Fill(Ellipse(520, 520, 260, 90), Solid(Hex(0x1E1A30)), 1.0,
         {250, 420, kScreenWidth, kScreenHeight});
  return c;
}

Canvas RooftopBackground() {
  Canvas c(kScreenWidth, kScreenHeight);
  Sky(c, kNightTop, kNightLow, 0x3A3A78, 300, 400);
  Stars(c, 5, 180, 300);
  Moon(c, 150, 100, 38, true);
  Town(c, 41, 380, 20, 90, 0x14163A, 0.30);
  // The roof: a concrete floor, and a fence in front of the town.
  c.Fill(RoundedBox(-10, 380, 650, 500, 0), Vertical(Hex(0x3A3A58), Hex(0x1C1C30), 380, 480), 1.0,
         {0, 380, kScreenWidth, kScreenHeight});
  const Rgba rail = Hex(0x0E0F20);
  c.Fill(Capsule(-10, 300, 650, 300, 3), Solid(rail), 1.0, {0, 295, kScreenWidth, 306});
  c.Fill(Capsule(-10, 372, 650, 372, 2.5), Solid(rail), 1.0, {0, 367, kScreenWidth, 378});
  // Posts every 24 px, from x 12 to 636 (27 in all), join the top rail at 300 to the floor at 380.
  for (double x = 12; x < kScreenWidth; x += 24) {
    c.Fill(Capsule(x, 300, x, 380, 1.6), Solid(rail), 1.0, {int(x) - 3, 296, int(x) + 4, 384});
  }
  return c;
}

Canvas CharacterPicture(Figure figure, Expression expression) {
  const bool mio = figure == Figure::kMio;
  // The canvas starts transparent. The body box runs to y 440, past the bottom edge at 400, so its
  // rounded bottom corners are cut off.
  Canvas c(240, 400);
  const Rgba ink = Hex(kInk);
  const Rgba hair_top = Hex(mio ? 0x6A4C9C : 0x2F5566);
  const Rgba hair_low = Hex(mio ? 0x2E1F55 : 0x142630);
  const Rgba cloth_top = Hex(mio ? 0x5A6AC8 : 0x2F6F73);
  const Rgba cloth_low = Hex(mio ? 0x2A2F6A : 0x163238);

  const Shape head = Ellipse(120, 112, 50, 56);
  const Shape neck = RoundedBox(107, 150, 133, 215, 8);
  const double half_width = mio ? 74 : 84;
  const Shape body = Union(Ellipse(120, 236, half_width, 32),
                           RoundedBox(120 - half_width, 232, 120 + half_width, 440, 30));
  const Shape back_hair =
      mio ? Union(Ellipse(120, 150, 68, 118), Ellipse(120, 96, 62, 60)) : Ellipse(120, 92, 60, 54);
  const Shape figure_shape = Union(Union(back_hair, head), Union(neck, body));

  // Outline first, then the fills inside it.
  c.Fill(Grow(figure_shape, 2.5), Solid(ink));
  // The ink silhouette, grown by 2.5 px, goes down first, and each part is filled on top of it,
  // leaving a 2.5 px ink rim. Mio's hair gradient runs to y 270 because her back hair ellipse
  // reaches y 268.
  c.Fill(back_hair, Vertical(hair_top, hair_low, 40, mio ? 270 : 150));
  c.Fill(neck, Vertical(Hex(kSkinShade), Hex(kSkinLight), 150, 200));
  c.Fill(body, Vertical(cloth_top, cloth_low, 210, 400));
  // Collar and a ribbon (Mio) or an open shirt collar (Ren).
  const Shape collar = Union(Capsule(94, 214, 120, 246, 6), Capsule(146, 214, 120, 246, 6));
  // The collar gets the same ink-rim treatment, grown by 1.5 px, as does the ribbon below.
  c.Fill(Grow(collar, 1.5), Solid(ink));
  c.Fill(collar, Solid(Hex(0xF4F0FF)));
  if (mio) {
    const Shape ribbon = Union(Ellipse(108, 250, 13, 8), Ellipse(132, 250, 13, 8));
    c.Fill(Grow(ribbon, 1.5), Solid(ink));
    c.Fill(ribbon, Vertical(Hex(0xE0506A), Hex(0xA02848), 242, 258));
  }
  // The head is filled after the neck so that it covers the neck's top, which starts at y 150,
  // inside the head.
  c.Fill(head, Vertical(Hex(kSkinLight), Hex(kSkinShade), 60, 168));

  // Fringe: a cap of hair over the forehead ending in three locks.
  const Shape locks =
      Union(Union(Ellipse(92, 86, 20, 22), Ellipse(120, 90, 18, 20)), Ellipse(148, 86, 20, 22));
  // Intersecting with the head grown by 3 px trims the cap and locks to the head's outline. The
  // fringe's ink rim is drawn at 0.6 opacity for a lighter line across the face.
  const Shape fringe = Intersect(Union(Ellipse(120, 70, 56, 34), locks), Grow(head, 3));
  c.Fill(Grow(fringe, 1.2), Solid(ink), 0.6);
  c.Fill(fringe, Vertical(hair_top, hair_low, 50, 120));
  // A translucent white stretch of a 44 px ring, from 1.2π to 1.45π, forms the hair's shine. With
  // y pointing down, these angles lie on the upper left of the head.
  c.Fill(Arc(120, 100, 44, 1.6, M_PI * 1.2, M_PI * 1.45), Solid(Hex(0xFFFFFF, 90)));

  // The face.
  const Rgba eye = Hex(mio ? 0x3A2468 : 0x1E3A44);
  const double eye_y = 128;
  for (double ex : {100.0, 140.0}) {
    // kNormal and kWorried share the default eyes. kSmile draws closed eyes as the upper part
    // (1.1π..1.9π) of a ring centred 4 px below the eye.
    switch (expression) {
      case Expression::kSmile:
        c.Fill(Arc(ex, eye_y + 4, 7, 1.7, M_PI * 1.1, M_PI * 1.9), Solid(eye));
        break;
      case Expression::kSurprised:
        c.Fill(Ellipse(ex, eye_y, 7, 10), Solid(eye));
        c.Fill(Circle(ex + 2, eye_y - 4, 2.4), Solid(Hex(0xFFFFFF)));
        break;
      default:
        c.Fill(Ellipse(ex, eye_y, 5.5, 8), Solid(eye));
        c.Fill(Circle(ex + 1.8, eye_y - 3, 2), Solid(Hex(0xFFFFFF)));
        break;
    }
  }
  // Brows: raised when surprised, slanted when worried.
  const double lift = expression == Expression::kSurprised ? -6 : 0;
  const double slant = expression == Expression::kWorried ? 5 : 0;
  c.Fill(Capsule(90, 113 + lift + slant, 108, 112 + lift - slant * 0.4, 1.4), Solid(hair_low));
  c.Fill(Capsule(132, 112 + lift - slant * 0.4, 150, 113 + lift + slant, 1.4), Solid(hair_low));
  const Rgba lips = Hex(0xB0505A);
  // Smile adds two translucent cheek blushes. kNormal falls through to the default flat line.
  switch (expression) {
    case Expression::kSmile:
      c.Fill(Arc(120, 146, 9, 1.5, M_PI * 0.2, M_PI * 0.8), Solid(lips));
      c.Fill(Ellipse(92, 144, 10, 5), Solid(Hex(0xFF8A9A, 110)));
      c.Fill(Ellipse(148, 144, 10, 5), Solid(Hex(0xFF8A9A, 110)));
      break;
    case Expression::kSurprised:
      c.Fill(Ellipse(120, 158, 5, 6.5), Solid(Hex(0x7A2A35)));
      break;
    case Expression::kWorried:
      c.Fill(Arc(120, 164, 8, 1.3, M_PI * 1.25, M_PI * 1.75), Solid(lips));
      break;
    default:
      c.Fill(Capsule(113, 155, 127, 155, 1.3), Solid(lips));
      break;
  }
  return c;
}

Canvas WipeRule() {
  // A diagonal sweep from the top left, its front rippled so the wipe looks like a soft brush.
  Canvas c(kScreenWidth, kScreenHeight);
  const double span = kScreenWidth + kScreenHeight;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double ripple = 14 * std::sin(y * 0.045) + 8 * std::sin(x * 0.07 + y * 0.02);
      // Pixel (0, 0) gets t 0 and is written white, so it comes first. t grows with x + y over the
      // span of 1120. The ripple, at most ±22 px, bends the front, and the clamp keeps rippled
      // corners inside 0..1. The same grey goes into all three channels.
      const double t = std::clamp((x + y + ripple) / span, 0.0, 1.0);
      const double v = 255 * (1 - t);
      c.at(x, y) = {v, v, v, 255};
    }
  }
  return c;
}

namespace {

// The text panel: a rounded, translucent night-blue plate with a thin pale border.
Canvas Panel(int w, int h, double radius, uint32_t top, uint32_t bottom, double alpha_top,
             double alpha_bottom, uint32_t border) {
  Canvas c(w, h);
  const Shape plate = RoundedBox(0, 0, w, h, radius);
  c.Fill(plate, Vertical(Hex(top, alpha_top), Hex(bottom, alpha_bottom), 0, h));
  // The border is the ring lying between 1 and 3 px inside the plate's edge, drawn at alpha 170
  // over the gradient.
  c.Fill(Subtract(Grow(plate, -1), Grow(plate, -3)), Solid(Hex(border, 170)));
  return c;
}

Canvas Button(int w, int h, bool hover) {
  Canvas c(w, h);
  // The plate is inset 2 px with a radius of half its height, making a pill: for h 44 the box is
  // 40 high with radius 20.
  const Shape plate = RoundedBox(2, 2, w - 2, h - 2, h / 2.0 - 2);
  if (hover) {
    c.Fill(plate, Vertical(Hex(0x4A3C96, 235), Hex(0x2C2466, 235), 0, h));
    // The hover border is a 2 px opaque ring; the plain one is 1.5 px at alpha 200.
    c.Fill(Subtract(plate, Grow(plate, -2)), Solid(Hex(0xFFE9B0)));
  } else {
    c.Fill(plate, Vertical(Hex(0x1C2248, 200), Hex(0x10142E, 200), 0, h));
    c.Fill(Subtract(plate, Grow(plate, -1.5)), Solid(Hex(0xA898E0, 200)));
  }
  return c;
}

}  // namespace

std::vector<Picture> AllPictures() {
  std::vector<Picture> out;
  // Backgrounds are flagged without alpha, so WritePng stores them as RGB.
  out.push_back({"bg/title.png", TitleBackground(), false});
  out.push_back({"bg/riverside.png", RiversideBackground(), false});
  out.push_back({"bg/rooftop.png", RooftopBackground(), false});
  const struct {
    const char* name;
    Expression expression;
  } faces[] = {{"normal", Expression::kNormal},
               {"smile", Expression::kSmile},
               {"surprised", Expression::kSurprised},
               {"worried", Expression::kWorried}};
  // Mio skips the worried face and Ren the surprised one, so six character pictures come out,
  // three per figure.
  for (const auto& f : faces) {
    if (f.expression != Expression::kWorried) {
      out.push_back({std::string("ch/mio_") + f.name + ".png",
                     CharacterPicture(Figure::kMio, f.expression), true});
    }
    if (f.expression != Expression::kSurprised) {
      out.push_back({std::string("ch/ren_") + f.name + ".png",
                     CharacterPicture(Figure::kRen, f.expression), true});
    }
  }
  out.push_back({"sys/rule_wipe.png", WipeRule(), false});
  // Hex(0) with its default alpha of 255 gives an opaque black screen.
  out.push_back({"sys/black.png", Canvas(kScreenWidth, kScreenHeight, Hex(0)), false});
  out.push_back(
      {"sys/window.png", Panel(600, 132, 14, 0x18214A, 0x0C1230, 190, 215, 0xC8B8FF), true});
  out.push_back(
      {"sys/namebox.png", Panel(170, 34, 10, 0x3A2F78, 0x221C50, 235, 235, 0xFFE9B0), true});
  out.push_back(
      {"sys/menu.png", Panel(300, 300, 18, 0x18214A, 0x0C1230, 230, 240, 0xC8B8FF), true});
  out.push_back({"sys/button.png", Button(260, 44, false), true});
  out.push_back({"sys/button_hover.png", Button(260, 44, true), true});
  out.push_back({"sys/choice.png", Button(460, 48, false), true});
  out.push_back({"sys/choice_hover.png", Button(460, 48, true), true});
  // Transparent sheets that the scripts draw text on.
  out.push_back({"sys/sheet_text.png", Canvas(568, 80), true});
  out.push_back({"sys/sheet_name.png", Canvas(170, 34), true});
  out.push_back({"sys/sheet_button.png", Canvas(260, 44), true});
  out.push_back({"sys/sheet_heading.png", Canvas(280, 64), true});
  out.push_back({"sys/sheet_choice.png", Canvas(460, 48), true});
  out.push_back({"sys/sheet_title.png", Canvas(640, 130), true});
  return out;
}

}  // namespace corvane::demo_assets
