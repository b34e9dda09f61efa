// How pixels reach one SDL window. A window either has a hardware renderer, which keeps the
// game's frame in a texture and scales it to the window itself (drawn at the window's real pixel
// size, so a HiDPI display gets a sharp picture of the right size), or it shows pixels through
// its window surface 1:1, and the engine's software scalers do any scaling before. The choice is
// made once, when the window is created: SDL does not allow both on one window.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace corvane::platform {

// `to` in the window's client coordinates (points) as pixels of a drawable of `output` pixels
// for a window of `window` points. Edges are rounded to the nearest pixel, so neighbouring
// rectangles stay seamless.
Rect ClientRectInPixels(Rect to, Size window, Size output);

class WindowScreen {
 public:
  // With `hardware` a renderer is tried first; without one (or when none can be made) the
  // window surface serves.
  WindowScreen(SDL_Window* window, bool hardware);
  ~WindowScreen();
  WindowScreen(const WindowScreen&) = delete;
  WindowScreen& operator=(const WindowScreen&) = delete;

  bool scales() const { return renderer_ != nullptr; }
  // The whole client area black.
  void FillBlack();
  // width x height pixels (rows `stride` bytes apart) at `at` in the client area, 1:1.
  void Blit(const uint8_t* first, int stride, int width, int height, Point at);
  // Hardware screens only: the frame of `frame` pixels has changed in `changed` (`first` is the
  // changed rectangle's top-left pixel, rows `stride` bytes apart); it is shown scaled to `to`
  // in client coordinates over black, smoothly unless `smooth` is false.
  void ShowFrame(const uint8_t* first, int stride, Size frame, Rect changed, Rect to, bool smooth);
  // The textures were lost with the graphics device; the next frame rebuilds them.
  void ForgetTextures();
  // What the window shows now, as a new 32-bit surface the caller frees; nullptr on failure.
  SDL_Surface* Capture();

 private:
  Size WindowPoints() const;
  Size OutputPixels() const;
  bool EnsureTexture(SDL_Texture** texture, Size* size, Size wanted);
  void Draw();    // the picture into the back buffer
  void Render();  // drawn and shown

  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  // The frame as the engine composed it, and a client-sized canvas for 1:1 pixels.
  SDL_Texture* frame_ = nullptr;
  Size frame_size_;
  SDL_Texture* canvas_ = nullptr;
  Size canvas_size_;
  enum class Shown { kBlack, kCanvas, kFrame } shown_ = Shown::kBlack;
  Rect frame_to_;
  bool frame_smooth_ = true;
};

}  // namespace corvane::platform
