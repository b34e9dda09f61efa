/*
 * Implements the canvas and its helpers. Shapes are closures that capture their parameters by
 * value, and the boolean combinators nest those closures. Paints map a pixel to a colour. Fill and
 * Glow sample a shape and a paint at each pixel centre and blend with straight-alpha "over". Bytes
 * and WritePng then round the double-valued pixels to 8 bits for libpng's simplified API.
 */
#include "demo_assets/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace corvane::demo_assets {

Rgba Hex(uint32_t rgb, double alpha) {
  return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF), alpha};
}

// t is used as given, so values outside 0..1 extrapolate. Vertical clamps it, and Sky keeps it in
// range.
Rgba Mix(const Rgba& p, const Rgba& q, double t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}

Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  // Scaled distance: exact enough for anti-aliasing edges of the sizes used here.
  return [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    const double k = std::hypot(dx, dy);
    // Scaling by the smaller radius gives a true distance along the short axis but an
    // underestimate along the long one. The edge there is spread over slightly more than one
    // pixel.
    return (k - 1.0) * std::min(rx, ry);
  };
}

Shape RoundedBox(double left, double top, double right, double bottom, double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  // hx and hy are the half sizes of the box shrunk by the radius. Outside points get their
  // distance to that inner box minus the radius. Inside points get the negative distance to the
  // nearest side through the min term.
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
  };
}

Shape Capsule(double ax, double ay, double bx, double by, double r) {
  return [=](double x, double y) {
    const double px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    // t projects the point onto the segment, clamped to its ends. A zero-length segment gives a
    // circle of radius r at (ax, ay).
    const double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - vx * t, py - vy * t) - r;
  };
}

Shape Arc(double cx, double cy, double r, double w, double from, double to) {
  const double ax = cx + r * std::cos(from), ay = cy + r * std::sin(from);
  const double bx = cx + r * std::cos(to), by = cy + r * std::sin(to);
  return [=](double x, double y) {
    double angle = std::atan2(y - cy, x - cx);
    while (angle < from) angle += 2 * M_PI;
    if (angle <= to) return std::abs(std::hypot(x - cx, y - cy) - r) - w;
    return std::min(std::hypot(x - ax, y - ay), std::hypot(x - bx, y - by)) - w;
  };
}

Shape Union(Shape a, Shape b) {
  return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}
Shape Intersect(Shape a, Shape b) {
  return [=](double x, double y) { return std::max(a(x, y), b(x, y)); };
}
Shape Subtract(Shape a, Shape b) {
  return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Grow(Shape s, double by) {
  return [=](double x, double y) { return s(x, y) - by; };
}

Paint Solid(Rgba c) {
  return [=](double, double) { return c; };
}

Paint Vertical(Rgba top, Rgba bottom, double y0, double y1) {
  return [=](double, double y) {
    return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0));
  };
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

void Canvas::Over(int x, int y, const Rgba& c, double coverage) {
  // The blend is straight-alpha "over". A paint of alpha 255 at coverage 0.5 on a transparent
  // pixel gives sa 0.5 and oa 0.5. The result keeps the paint's own colour at alpha 127.5, since
  // the empty destination has no weight. The early returns also avoid dividing by a zero oa.
  const double sa = c.a / 255.0 * coverage;
  if (sa <= 0) return;
  Rgba& d = at(x, y);
  const double da = d.a / 255.0;
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  d.r = (c.r * sa + d.r * da * (1 - sa)) / oa;
  d.g = (c.g * sa + d.g * da * (1 - sa)) / oa;
  d.b = (c.b * sa + d.b * da * (1 - sa)) / oa;
  d.a = oa * 255.0;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity, Box box) {
  // An empty or inverted box means the whole canvas, and any box is then clipped to the canvas.
  if (box.right <= box.left || box.bottom <= box.top) box = {0, 0, width_, height_};
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, width_);
  box.bottom = std::min(box.bottom, height_);
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Coverage is 0.5 on the edge, 1 from half a pixel inside and 0 from half a pixel outside.
      const double coverage = std::clamp(0.5 - shape(px, py), 0.0, 1.0);
      if (coverage > 0) Over(x, y, paint(px, py), coverage * opacity);
    }
  }
}

void Canvas::Glow(const Shape& shape, Rgba colour, double radius, double peak) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double d = shape(x + 0.5, y + 0.5);
      if (d >= radius) continue;
      // Inside the shape t is 1. Outside, t falls linearly and the alpha falls with its square, so
      // halfway out (d = radius/2) the glow is peak × 0.25.
      const double t = d <= 0 ? 1.0 : 1.0 - d / radius;
      Over(x, y, colour, peak * t * t);
    }
  }
}

std::vector<uint8_t> Canvas::Bytes() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 4);
  // Channels are rounded to the nearest integer and clamped, so out-of-range doubles saturate at 0
  // or 255.
  auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); };
  for (const Rgba& p : pixels_) {
    out.push_back(byte(p.r));
    out.push_back(byte(p.g));
    out.push_back(byte(p.b));
    out.push_back(byte(p.a));
  }
  return out;
}

bool Canvas::WritePng(const std::string& path, bool with_alpha) const {
  std::vector<uint8_t> rgba = Bytes();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width_);
  image.height = uint32_t(height_);
  image.format = PNG_FORMAT_RGBA;
  if (!with_alpha) {
    // Opaque pictures are stored without an alpha channel, so the engine treats them as opaque.
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width_) * height_ * 3);
    // This keeps the first three bytes of every four, dropping alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng derive the row length from the width and format.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  }
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace corvane::demo_assets
