/*
 * Puts pixels into one SDL window by one of two paths chosen at construction. With a renderer,
 * Blit fills a window-sized canvas texture and ShowFrame fills a frame texture, and Draw paints
 * the one shown_ names over black, scaled from points to output pixels. Without a renderer, Blit
 * copies straight onto the window surface and ShowFrame does nothing. Every change ends in Render,
 * which redraws the whole picture and presents it.
 */
#include "platform/sdl/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sdl/leak_check_pause.h"

namespace corvane::platform {
namespace {

SDL_Rect ToSdl(Rect r) {
  return {r.x, r.y, r.width, r.height};
}

// `r` cut to 0..width x 0..height; an empty rectangle when nothing is left.
Rect Clip(Rect r, Size size) {
  const int left = std::max(r.x, 0), top = std::max(r.y, 0);
  const int right = std::min(r.x + r.width, size.width);
  const int bottom = std::min(r.y + r.height, size.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// Maps one edge from points to pixels, rounded to the nearest pixel: edge 100 with 800 points and
// 1600 pixels gives 200, and at a 1.5 ratio edge 3 gives lround(4.5) = 5.
int ScaledEdge(int edge, int points, int pixels) {
  return static_cast<int>(std::lround(static_cast<double>(edge) * pixels / points));
}

// The pixels of `placed` (`first` its top-left pixel, rows `stride` bytes apart) into the part
// of a texture of `size` pixels they cover.
void Upload(SDL_Texture* texture, Size size, const uint8_t* first, int stride, Rect placed) {
  const Rect part = Clip(placed, size);
  if (part.width <= 0) return;
  // Skips the part that Clip cut off at the top and left: placed at x = -5 and clipped to x = 0,
  // the source starts 5 pixels (20 bytes) into its row.
  const uint8_t* row = first + static_cast<size_t>(part.y - placed.y) * stride +
                       4 * static_cast<size_t>(part.x - placed.x);
  const SDL_Rect rect = ToSdl(part);
  SDL_UpdateTexture(texture, &rect, row, stride);
}

}  // namespace

Rect ClientRectInPixels(Rect to, Size window, Size output) {
  // Without a usable window size, or when points and pixels match, the rectangle is already in
  // pixels.
  if (window.width <= 0 || window.height <= 0 || window == output) return to;
  const int left = ScaledEdge(to.x, window.width, output.width);
  const int top = ScaledEdge(to.y, window.height, output.height);
  // Right and bottom edges are scaled on their own, not width and height, so two rectangles
  // sharing an edge map it to the same pixel; at 2x, {10, 10, 101, 101} becomes {20, 20, 202,
  // 202}.
  const int right = ScaledEdge(to.x + to.width, window.width, output.width);
  const int bottom = ScaledEdge(to.y + to.height, window.height, output.height);
  return {left, top, right - left, bottom - top};
}

WindowScreen::WindowScreen(SDL_Window* window, bool hardware) : window_(window) {
  if (!hardware || !window) return;
  LeakCheckPause pause;
  // No vertical sync: the engine paces its frames itself, and a present must never hold up the
  // frame step.
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

WindowScreen::~WindowScreen() {
  LeakCheckPause pause;
  ForgetTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void WindowScreen::ForgetTextures() {
  if (frame_) SDL_DestroyTexture(frame_);
  if (canvas_) SDL_DestroyTexture(canvas_);
  frame_ = canvas_ = nullptr;
  // Zero sizes make the next EnsureTexture build new textures, and kBlack keeps Draw away from the
  // released ones until a new blit or frame arrives.
  frame_size_ = canvas_size_ = {};
  shown_ = Shown::kBlack;
}

Size WindowScreen::WindowPoints() const {
  Size s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

Size WindowScreen::OutputPixels() const {
  Size s;
  // Without a renderer, or when SDL cannot report the drawable size, this falls back to the point
  // size, so ClientRectInPixels leaves rectangles unchanged.
  if (SDL_GetRendererOutputSize(renderer_, &s.width, &s.height) != 0) return WindowPoints();
  return s;
}

void WindowScreen::FillBlack() {
  LeakCheckPause pause;
  if (renderer_) {
    shown_ = Shown::kBlack;
    Render();
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
}

// A streaming texture of `wanted` pixels, cleared to black when it is made; false when none can
// be made.
bool WindowScreen::EnsureTexture(SDL_Texture** texture, Size* size, Size wanted) {
  if (*texture && *size == wanted) return true;
  if (*texture) SDL_DestroyTexture(*texture);
  *size = {};
  *texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               wanted.width, wanted.height);
  if (!*texture) return false;
  SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_NONE);
  // A new streaming texture starts with undefined pixels, so it is zeroed once; with blending off,
  // the zero alpha does not matter.
  const std::vector<uint8_t> black(static_cast<size_t>(wanted.width) * 4 * wanted.height, 0);
  SDL_UpdateTexture(*texture, nullptr, black.data(), wanted.width * 4);
  *size = wanted;
  return true;
}

void WindowScreen::Blit(const uint8_t* first, int stride, int width, int height, Point at) {
  LeakCheckPause pause;
  const Rect placed = {at.x, at.y, width, height};
  if (!renderer_) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    // The surface wraps the caller's pixels without copying them, and with no blending the source
    // alpha is copied rather than applied.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(first), width, height, 32, stride, SDL_PIXELFORMAT_ARGB8888);
    if (!source) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect to = ToSdl(placed);
    SDL_BlitSurface(source, nullptr, target, &to);
    SDL_FreeSurface(source);
    // The blit clipped `to` to the surface; only that part changed.
    if (to.w > 0 && to.h > 0) SDL_UpdateWindowSurfaceRects(window_, &to, 1);
    return;
  }
  // The canvas matches the window's size in points, so pixels placed at `at` land 1:1 in points;
  // Draw scales the canvas to the output with nearest sampling.
  if (!EnsureTexture(&canvas_, &canvas_size_, WindowPoints())) return;
  Upload(canvas_, canvas_size_, first, stride, placed);
  shown_ = Shown::kCanvas;
  Render();
}

void WindowScreen::ShowFrame(const uint8_t* first, int stride, Size frame, Rect changed, Rect to,
                             bool smooth) {
  if (!renderer_) return;
  LeakCheckPause pause;
  // Only `changed` is uploaded, so the rest of the frame texture must still hold the previous
  // frame; a change of size recreates the texture black.
  if (!EnsureTexture(&frame_, &frame_size_, frame)) return;
  Upload(frame_, frame_size_, first, stride, changed);
  frame_to_ = to;
  frame_smooth_ = smooth;
  shown_ = Shown::kFrame;
  Render();
}

void WindowScreen::Render() {
  Draw();
  SDL_RenderPresent(renderer_);
}

void WindowScreen::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Size points = WindowPoints(), pixels = OutputPixels();
  if (shown_ == Shown::kCanvas && canvas_) {
    const SDL_Rect to =
        ToSdl(ClientRectInPixels({0, 0, canvas_size_.width, canvas_size_.height}, points, pixels));
    SDL_SetTextureScaleMode(canvas_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, canvas_, nullptr, &to);
  } else if (shown_ == Shown::kFrame && frame_) {
    const Rect to = ClientRectInPixels(frame_to_, points, pixels);
    // Whole multiples of the frame stay sharp; anything else is filtered unless asked not to.
    const bool whole_multiple = to.width % frame_size_.width == 0 &&
                                to.height % frame_size_.height == 0 &&
                                to.width / frame_size_.width == to.height / frame_size_.height;
    // A 320x200 frame drawn to 960x600 is 3 times in both directions and stays nearest; drawn to
    // 960x800 it is 3 and 4 times, so it is filtered when frame_smooth_ is set.
    SDL_SetTextureScaleMode(
        frame_, frame_smooth_ && !whole_multiple ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect rect = ToSdl(to);
    SDL_RenderCopy(renderer_, frame_, nullptr, &rect);
  }
}

SDL_Surface* WindowScreen::Capture() {
  LeakCheckPause pause;
  if (!renderer_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    return surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  }
  const Size size = OutputPixels();
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return nullptr;
  // What was presented is gone from the back buffer: draw it again, read it, and show it.
  Draw();
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                         picture->pixels, picture->pitch) == 0;
  SDL_RenderPresent(renderer_);
  // A failed read frees the surface, so the caller gets either a whole picture or nullptr.
  if (!read) {
    SDL_FreeSurface(picture);
    return nullptr;
  }
  return picture;
}

}  // namespace corvane::platform
