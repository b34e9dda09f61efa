/*
 * Holds the backend registry and Platform's default game-window calls. Get answers with a static
 * headless backend until Install sets one. The defaults map window 0 onto the main-window calls
 * and ignore windows 1 to 3; calls the main window has no form for become no-ops or fixed answers.
 */
#include "platform/platform.h"

#include "platform/headless/headless_platform.h"
#include "platform/input.h"
#include "platform/windows.h"

namespace corvane::platform {
namespace {
Platform* g_backend = nullptr;
}

Platform& Get() {
  // Install(nullptr) makes the next Get fall back to the same static headless backend, created on
  // first need.
  if (!g_backend) {
    static HeadlessPlatform fallback;
    g_backend = &fallback;
  }
  return *g_backend;
}

void Install(Platform* backend) {
  g_backend = backend;
}

void Platform::TakeInputSnapshot(InputSnapshot* out) {
  *out = InputSnapshot{};
  out->window_exists[0] = HasMainWindow();
  // A window that does not exist is never reported active; keys, cursor and joysticks keep their
  // reset values.
  out->window_active[0] = out->window_exists[0] && IsMainWindowActive();
}

void Platform::SetCursorVisible(bool) {}

bool Platform::CreateGameWindow(int window, const GameWindowParams& wanted) {
  // Only window 0 can be created, from the wanted title and client size; any other index fails
  // without a call.
  return window == 0 && CreateMainWindow({wanted.title, wanted.client});
}

void Platform::DestroyGameWindow(int window) {
  if (window == 0) DestroyMainWindow();
}

GameWindowFacts Platform::QueryGameWindow(int window) {
  GameWindowFacts facts;
  if (window != 0 || !HasMainWindow()) return facts;
  facts.exists = true;
  facts.visible = IsMainWindowVisible();
  facts.active = IsMainWindowActive();
  facts.client = MainWindowClientSize();
  return facts;
}

void Platform::SetGameWindowVisible(int window, bool visible) {
  if (window != 0) return;
  if (visible) {
    ShowMainWindow();
  } else {
    HideMainWindow();
  }
}

void Platform::SetGameWindowTitle(int window, std::string_view cp932_title) {
  if (window == 0) SetMainWindowTitle(cp932_title);
}

void Platform::MoveGameWindow(int, Point) {}

void Platform::SetGameWindowClientSize(int window, Size client) {
  if (window == 0) SetMainWindowClientSize(client);
}

void Platform::SetGameWindowOpacity(int, int) {}
void Platform::SetGameWindowZOrder(int, ZOrder) {}

void Platform::ChangeGameWindowShow(int window, WindowShowChange change) {
  if (window == 0 && change == WindowShowChange::kRaise) ActivateMainWindow();
}

void Platform::FlashGameWindow(int, int, int) {}
void Platform::StartWindowDrag(int) {}

void Platform::PresentGameWindowPixels(int window, const uint8_t* pixels, int stride, Rect source,
                                       Point at) {
  if (window == 0) PresentPixels(pixels, stride, source, at);
}

void Platform::PresentGameWindowBlack(int window) {
  if (window == 0) PresentBlack();
}
void Platform::SetGameWindowFrame(int, bool, bool) {}
void Platform::SetHardwareScaling(bool) {}
bool Platform::ScalesOnPresent(int) {
  return false;
}
void Platform::PresentGameWindowFrame(int, const uint8_t*, int, Size, Rect, Rect, bool) {}
// This backend cannot tell what is shown: an empty pixel list with a zero size.
std::vector<uint32_t> Platform::ShownPixels(int, Size* size) {
  *size = {};
  return {};
}

std::vector<DisplayMode> Platform::DisplayModes() {
  const DisplayFacts desktop = Desktop();
  // The desktop's own mode is the only one offered.
  return {{desktop.size, desktop.bits_per_pixel}};
}

bool Platform::SetFullScreen(bool, const DisplayMode&, std::string* failure) {
  // failure may be null; the reason is written only when a string is given.
  if (failure) *failure = "full screen is not available";
  return false;
}

}  // namespace corvane::platform
