// A small software canvas for the demo's generated art: straight-alpha RGBA pixels, shapes given
// as signed distance functions and painted with one pixel of anti-aliasing, and gradients.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::demo_assets {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // 0..255 each, straight (not premultiplied) alpha
};

Rgba Hex(uint32_t rgb, double alpha = 255);
Rgba Mix(const Rgba& p, const Rgba& q, double t);

// Signed distance to a shape: negative inside, positive outside, in pixels.
using Shape = std::function<double(double x, double y)>;

Shape Circle(double cx, double cy, double r);
Shape Ellipse(double cx, double cy, double rx, double ry);
Shape RoundedBox(double left, double top, double right, double bottom, double radius);
// A segment of thickness 2 x r from (ax, ay) to (bx, by), round ends.
Shape Capsule(double ax, double ay, double bx, double by, double r);
// Part of a ring of centre (cx, cy), radius r and half-thickness w, between two angles (radians,
// y pointing down) with round ends.
Shape Arc(double cx, double cy, double r, double w, double from, double to);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape s, double by);  // a shape widened (positive) or narrowed by `by` pixels

// The colour of a fill at a pixel.
using Paint = std::function<Rgba(double x, double y)>;
Paint Solid(Rgba c);
Paint Vertical(Rgba top, Rgba bottom, double y0, double y1);

// A pixel rectangle (left, top, right, bottom; right and bottom excluded). Drawing visits only
// the pixels inside it, the whole canvas when it is empty.
struct PixelBox {
  int left, top, right, bottom;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Rgba& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

  // Paints `paint` over every pixel inside the shape ("over" with straight alpha), the edge
  // anti-aliased over one pixel; `opacity` scales the paint's alpha.
  using Box = PixelBox;
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0, Box box = {0, 0, 0, 0});
  // A soft glow: alpha falls from `peak` at the shape's edge to 0 `radius` pixels outside it.
  void Glow(const Shape& shape, Rgba colour, double radius, double peak);

  // 8-bit straight-alpha RGBA rows, rounded.
  std::vector<uint8_t> Bytes() const;
  bool WritePng(const std::string& path, bool with_alpha) const;

 private:
  void Over(int x, int y, const Rgba& c, double coverage);
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// A repeatable pseudo-random sequence (stars, grain): the same art on every build.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  double Unit() { return (Next() & 0xFFFF) / 65536.0; }

 private:
  uint32_t state_;
};

}  // namespace corvane::demo_assets
