#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/encoding.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace corvane::platform {
namespace {

void Print(std::string_view caption, std::string_view text) {
  std::string c = Cp932ToUtf8Lossy(caption), t = Cp932ToUtf8Lossy(text);
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
}

}  // namespace

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(std::string_view caption, std::string_view text,
                                                  MessageBoxKind kind, MessageBoxIcon) {
  dialogs_.push_back(std::string(caption) + "\n" + std::string(text));
  if (!settings_.quiet) Print(caption, text);
  switch (kind) {
    case MessageBoxKind::kOk:
      return MessageBoxAnswer::kOk;
    case MessageBoxKind::kOkCancel:
      return settings_.positive_answers ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
    case MessageBoxKind::kYesNo:
      return settings_.positive_answers ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
  }
  return MessageBoxAnswer::kCancel;
}

ErrorDialogAnswer HeadlessPlatform::ShowErrorDialog(std::string_view title, std::string_view text,
                                                    bool edit_enabled) {
  dialogs_.push_back(std::string(title) + "\n" + std::string(text));
  if (!settings_.quiet) Print(title, text);
  return edit_enabled && settings_.positive_answers ? ErrorDialogAnswer::kEdit
                                                    : ErrorDialogAnswer::kExit;
}

bool HeadlessPlatform::CreateMainWindow(const WindowParams& params) {
  if (settings_.fail_window_creation) return false;
  window_ = WindowState{};
  window_.exists = true;
  window_.title = params.title;
  window_.client_size = params.client_size;
  return true;
}

void HeadlessPlatform::ActivateMainWindow() {
  if (!window_.exists) return;
  window_.visible = true;
  ++window_.activations;
}

void HeadlessPlatform::SetMainWindowTitle(std::string_view cp932_title) {
  window_.title = std::string(cp932_title);
}

namespace {

// The screen follows the client size; a new size starts black.
void FitScreen(Size client, Size* size, std::vector<uint32_t>* screen) {
  if (*size == client) return;
  *size = client;
  screen->assign(static_cast<size_t>(std::max(client.width, 0)) *
                     static_cast<size_t>(std::max(client.height, 0)),
                 0xFF000000u);
}

}  // namespace

void HeadlessPlatform::PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) {
  if (!window_.exists) return;
  std::lock_guard<std::mutex> lock(screen_mutex_);
  FitScreen(window_.client_size, &screen_size_, &screen_);
  ++window_.frames_presented;
  window_.last_presented = {at.x, at.y, source.width, source.height};
  for (int y = 0; y < source.height; ++y) {
    const int to_y = at.y + y;
    if (to_y < 0 || to_y >= screen_size_.height) continue;
    const uint8_t* row = pixels + static_cast<size_t>(source.y + y) * stride;
    for (int x = 0; x < source.width; ++x) {
      const int to_x = at.x + x;
      if (to_x < 0 || to_x >= screen_size_.width) continue;
      const uint8_t* p = row + 4 * static_cast<size_t>(source.x + x);
      screen_[static_cast<size_t>(to_y) * screen_size_.width + to_x] =
          uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
  }
}

void HeadlessPlatform::PresentBlack() {
  if (!window_.exists) return;
  std::lock_guard<std::mutex> lock(screen_mutex_);
  FitScreen(window_.client_size, &screen_size_, &screen_);
  ++window_.frames_presented;
  window_.last_presented = {0, 0, screen_size_.width, screen_size_.height};
  std::fill(screen_.begin(), screen_.end(), 0xFF000000u);
}

std::vector<uint32_t> HeadlessPlatform::ScreenPixels() {
  std::lock_guard<std::mutex> lock(screen_mutex_);
  FitScreen(window_.client_size, &screen_size_, &screen_);
  return screen_;
}

bool HeadlessPlatform::PollEvent(Event* out) {
  if (TakeActivationRequest()) {
    *out = Event{};
    out->type = EventType::kActivateRequest;
    return true;
  }
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (events_.empty()) return false;
  *out = events_.front();
  events_.pop_front();
  return true;
}

void HeadlessPlatform::WaitForEvent(uint32_t) {
  // Real time passes here (another thread may be posting), virtual time does not.
  std::this_thread::yield();
}

void HeadlessPlatform::PostEvent(const Event& event) {
  std::lock_guard<std::mutex> lock(events_mutex_);
  events_.push_back(event);
}

bool HeadlessPlatform::StartProcess(const std::string& path, const std::vector<std::string>& args) {
  process_starts_.push_back({path, args, false});
  if (settings_.start_processes) return SpawnDetached(path, args);
  if (!settings_.quiet) std::fprintf(stderr, "headless: not starting %s\n", path.c_str());
  return true;
}

bool HeadlessPlatform::RunProcessAndWait(const std::string& path,
                                         const std::vector<std::string>& args) {
  process_starts_.push_back({path, args, true});
  if (settings_.start_processes) return RunAndWait(path, args);
  if (!settings_.quiet) std::fprintf(stderr, "headless: not starting %s\n", path.c_str());
  return true;
}

}  // namespace corvane::platform
