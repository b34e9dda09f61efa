/*
 * Implements the headless backend as plain bookkeeping: dialogs are recorded and answered from the
 * settings, windows are records, presented pixels land in an in-memory screen, and events go from
 * PostEvent through a locked queue into the input state when the pump takes them. Window 0 exists
 * twice, as the main window in window_ and as slot 0 of windows_. Game-window calls for window 0
 * go through the main-window methods, and game_window merges the two records. screen_mutex_ guards
 * the screen and events_mutex_ guards the queue and input state, because presenting and posting
 * may come from another thread.
 */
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
  // The lossy conversion still lets a caption or text that is not valid code page 932 reach
  // stderr.
  std::string c = Cp932ToUtf8Lossy(caption), t = Cp932ToUtf8Lossy(text);
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
}

}  // namespace

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(std::string_view caption, std::string_view text,
                                                  MessageBoxKind kind, MessageBoxIcon) {
  // The dialog is recorded even when quiet, in code page 932 as given, so tests can inspect it.
  dialogs_.push_back(std::string(caption) + "\n" + std::string(text));
  if (!settings_.quiet) Print(caption, text);
  switch (kind) {
    case MessageBoxKind::kOk:
      return MessageBoxAnswer::kOk;
    case MessageBoxKind::kOkCancel:
      // Only the kinds with a choice depend on positive_answers; kOk always answers OK.
      return settings_.positive_answers ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
    case MessageBoxKind::kYesNo:
      return settings_.positive_answers ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
  }
  // Reached only for a kind value outside the enumeration.
  return MessageBoxAnswer::kCancel;
}

ErrorDialogAnswer HeadlessPlatform::ShowErrorDialog(std::string_view title, std::string_view text,
                                                    bool edit_enabled) {
  dialogs_.push_back(std::string(title) + "\n" + std::string(text));
  if (!settings_.quiet) Print(title, text);
  // Edit needs both the caller's permission and positive answers; every other case exits.
  return edit_enabled && settings_.positive_answers ? ErrorDialogAnswer::kEdit
                                                    : ErrorDialogAnswer::kExit;
}

bool HeadlessPlatform::CreateMainWindow(const WindowParams& params) {
  if (settings_.fail_window_creation) return false;
  // The whole state is reset, so counters such as activations and frames_presented start from zero
  // for each new window.
  window_ = WindowState{};
  window_.exists = true;
  window_.title = params.title;
  window_.client_size = params.client_size;
  return true;
}

void HeadlessPlatform::ActivateMainWindow() {
  // Activating without a window does nothing; each real activation is counted.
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
  // An unchanged size keeps the contents. Negative dimensions clamp to zero: a 640x480 client
  // gives 307200 opaque black pixels, and 640x-1 gives an empty screen.
  if (*size == client) return;
  *size = client;
  screen->assign(static_cast<size_t>(std::max(client.width, 0)) *
                     static_cast<size_t>(std::max(client.height, 0)),
                 0xFF000000u);
}

}  // namespace

// Only the destination is clipped. `source` must lie inside `pixels`, whose rows are `stride`
// bytes apart with 4 bytes per pixel. Bytes are packed low to high, so a B, G, R, A source becomes
// 0xAARRGGBB.
void HeadlessPlatform::PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) {
  if (!window_.exists) return;
  std::lock_guard<std::mutex> lock(screen_mutex_);
  FitScreen(window_.client_size, &screen_size_, &screen_);
  ++window_.frames_presented;
  // This records the requested rectangle before clipping, not the part that was actually written.
  window_.last_presented = {at.x, at.y, source.width, source.height};
  for (int y = 0; y < source.height; ++y) {
    const int to_y = at.y + y;
    // Rows and columns off the screen are skipped one by one. With `at` = (-2, 0), source columns
    // 0 and 1 are dropped and column 2 lands at x 0.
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
  // A black frame counts as a whole-screen presentation.
  window_.last_presented = {0, 0, screen_size_.width, screen_size_.height};
  std::fill(screen_.begin(), screen_.end(), 0xFF000000u);
}

std::vector<uint32_t> HeadlessPlatform::ScreenPixels() {
  std::lock_guard<std::mutex> lock(screen_mutex_);
  // Fitting first means a client resized since the last presentation reads back as black at the
  // new size. The copy is taken under the lock.
  FitScreen(window_.client_size, &screen_size_, &screen_);
  return screen_;
}

bool HeadlessPlatform::PollEvent(Event* out) {
  // A pending activation request is reported before any queued event, as an event whose other
  // fields are defaults.
  if (TakeActivationRequest()) {
    *out = Event{};
    out->type = EventType::kActivateRequest;
    return true;
  }
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (events_.empty()) return false;
  *out = events_.front();
  events_.pop_front();
  // Input changes when the pump takes the event, not when it is posted, so snapshots reflect only
  // consumed events.
  ApplyToInput(*out);
  return true;
}

namespace {

int VirtualKeyOf(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return kVkLeftButton;
    case MouseButton::kRight:
      return kVkRightButton;
    case MouseButton::kMiddle:
      return kVkMiddleButton;
    case MouseButton::kNone:
      break;
  }
  // kNone yields 0, which ApplyToInput treats as no key to change.
  return 0;
}

}  // namespace

void HeadlessPlatform::ApplyToInput(const Event& e) {
  const bool in_window = e.window >= 0 && e.window < kMaxGameWindows;
  switch (e.type) {
    case EventType::kKeyDown:
    case EventType::kKeyUp:
      // Key 0 and codes outside the table are ignored. A key's state is either kKeyDownBit or 0.
      if (e.key > 0 && e.key < kVirtualKeyCount)
        input_.keys[e.key] = e.type == EventType::kKeyDown ? kKeyDownBit : 0;
      break;
    case EventType::kMouseButtonDown:
    case EventType::kMouseButtonUp:
      if (const int vk = VirtualKeyOf(e.button))
        input_.keys[vk] = e.type == EventType::kMouseButtonDown ? kKeyDownBit : 0;
      break;
    case EventType::kMouseMove:
      if (in_window) input_.cursor[e.window] = {e.x, e.y};
      // Only window 0's moves update mouse_, which MouseScreenPosition returns.
      if (e.window == 0) mouse_ = {e.x, e.y};
      break;
    case EventType::kFocusGained:
    case EventType::kFocusLost:
      // Focus events for other windows change nothing.
      if (e.window == 0) settings_.main_window_active = e.type == EventType::kFocusGained;
      break;
    case EventType::kJoystickButton:
      // For a button event, `key` is the button index and a nonzero `x` means pressed. Any
      // accepted event marks the pad present and readable.
      if (e.device >= 0 && e.device < kMaxJoysticks && e.key < kMaxJoystickButtons) {
        JoystickState& pad = input_.joysticks[e.device];
        pad.present = pad.read_ok = true;
        const uint32_t bit = uint32_t{1} << e.key;
        pad.buttons = e.x ? (pad.buttons | bit) : (pad.buttons & ~bit);
      }
      break;
    case EventType::kJoystickAxis:
      // Key 0 sets the x axis and key 1 sets y, from the signed value in `x`.
      if (e.device >= 0 && e.device < kMaxJoysticks && e.key < 2) {
        JoystickState& pad = input_.joysticks[e.device];
        pad.present = pad.read_ok = true;
        (e.key == 0 ? pad.x : pad.y) = AxisFromSigned(e.x);
      }
      break;
    default:
      break;
  }
}

void HeadlessPlatform::TakeInputSnapshot(InputSnapshot* out) {
  // Taken under events_mutex_ because input_ changes in PollEvent. Window 0's existence and
  // activity come from window_, other windows' from windows_.
  std::lock_guard<std::mutex> lock(events_mutex_);
  *out = input_;
  out->window_exists[0] = window_.exists;
  out->window_active[0] = window_.exists && settings_.main_window_active;
  out->window_minimised[0] = windows_[0].minimised;
  for (int w = 1; w < kMaxGameWindows; ++w) {
    out->window_exists[w] = windows_[w].exists;
    out->window_minimised[w] = windows_[w].minimised;
  }
}

bool HeadlessPlatform::CreateGameWindow(int window, const GameWindowParams& wanted) {
  GameWindowRecord* record = Record(window);
  if (!record) return false;
  // Window 0 first creates the main window, which applies fail_window_creation itself. If that
  // fails, the record is left untouched.
  if (window == 0 && !CreateMainWindow({wanted.title, wanted.client})) return false;
  if (window != 0 && settings_.fail_window_creation) return false;
  *record = GameWindowRecord{};
  record->exists = true;
  record->title = wanted.title;
  record->client = wanted.client;
  record->position = wanted.position;
  record->resizable = wanted.resizable;
  return true;
}

void HeadlessPlatform::DestroyGameWindow(int window) {
  if (GameWindowRecord* record = Record(window)) *record = GameWindowRecord{};
  // Destroying window 0 also clears the main window, so the merged view reports it gone.
  if (window == 0) DestroyMainWindow();
}

HeadlessPlatform::GameWindowRecord HeadlessPlatform::game_window(int window) {
  GameWindowRecord* record = Record(window);
  if (!record) return {};
  GameWindowRecord copy = *record;
  // Main-window calls change only window_, so these fields of window 0 are taken from there.
  if (window == 0) {
    copy.exists = window_.exists;
    copy.visible = window_.visible;
    copy.title = window_.title;
    copy.client = window_.client_size;
  }
  return copy;
}

GameWindowFacts HeadlessPlatform::QueryGameWindow(int window) {
  const GameWindowRecord record = game_window(window);
  GameWindowFacts facts;
  if (!record.exists) return facts;
  facts.exists = true;
  facts.visible = record.visible;
  // Only window 0 can report itself active.
  facts.active = window == 0 && settings_.main_window_active;
  facts.minimised = record.minimised;
  facts.maximised = record.maximised;
  facts.position = record.position;
  facts.client = record.client;
  return facts;
}

void HeadlessPlatform::SetGameWindowVisible(int window, bool visible) {
  if (window == 0) {
    // Window 0 becomes visible only if it exists; other windows change only when their record
    // exists.
    window_.visible = visible && window_.exists;
  } else if (GameWindowRecord* record = Record(window); record && record->exists) {
    record->visible = visible;
  }
}

void HeadlessPlatform::SetGameWindowTitle(int window, std::string_view cp932_title) {
  // Window 0's title goes to both the main window and its record.
  if (window == 0) SetMainWindowTitle(cp932_title);
  if (GameWindowRecord* record = Record(window)) record->title = std::string(cp932_title);
}

void HeadlessPlatform::MoveGameWindow(int window, Point outer_position) {
  if (GameWindowRecord* record = Record(window)) record->position = outer_position;
}

void HeadlessPlatform::SetGameWindowClientSize(int window, Size client) {
  if (window == 0) SetMainWindowClientSize(client);
  if (GameWindowRecord* record = Record(window)) record->client = client;
}

void HeadlessPlatform::SetGameWindowOpacity(int window, int alpha) {
  if (GameWindowRecord* record = Record(window)) record->alpha = alpha;
}

void HeadlessPlatform::SetGameWindowZOrder(int window, ZOrder order) {
  if (GameWindowRecord* record = Record(window)) record->z_order = order;
}

void HeadlessPlatform::ChangeGameWindowShow(int window, WindowShowChange change) {
  GameWindowRecord* record = Record(window);
  if (!record) return;
  switch (change) {
    case WindowShowChange::kMinimise:
      record->minimised = true;
      break;
    case WindowShowChange::kMinimiseAndHide:
      record->minimised = true;
      // Hiding goes through SetGameWindowVisible so that, for window 0, the main window is hidden
      // as well.
      SetGameWindowVisible(window, false);
      break;
    case WindowShowChange::kMaximise:
      record->maximised = true;
      record->minimised = false;
      break;
    case WindowShowChange::kRestore:
      record->maximised = record->minimised = false;
      break;
    case WindowShowChange::kRaise:
      // Raising affects only window 0, by activating the main window.
      if (window == 0) ActivateMainWindow();
      break;
  }
}

void HeadlessPlatform::FlashGameWindow(int window, int, int) {
  if (GameWindowRecord* record = Record(window)) ++record->flashes;
}

void HeadlessPlatform::StartWindowDrag(int window) {
  if (GameWindowRecord* record = Record(window)) ++record->drags;
}

void HeadlessPlatform::SetGameWindowFrame(int window, bool resizable, bool maximise_box) {
  if (GameWindowRecord* record = Record(window)) {
    record->resizable = resizable;
    record->maximise_box = maximise_box;
  }
}

void HeadlessPlatform::PresentGameWindowPixels(int window, const uint8_t* pixels, int stride,
                                               Rect source, Point at) {
  // Only window 0 keeps pixels; other windows just count presentations.
  if (window == 0) return PresentPixels(pixels, stride, source, at);
  if (GameWindowRecord* record = Record(window); record && record->exists)
    ++record->frames_presented;
}

void HeadlessPlatform::PresentGameWindowBlack(int window) {
  if (window == 0) return PresentBlack();
  if (GameWindowRecord* record = Record(window); record && record->exists)
    ++record->frames_presented;
}

std::vector<DisplayMode> HeadlessPlatform::DisplayModes() {
  if (!settings_.display_modes.empty()) return settings_.display_modes;
  // With no configured modes, the single mode is the desktop size at 32 bits.
  return {{settings_.desktop, 32}};
}

bool HeadlessPlatform::SetFullScreen(bool on, const DisplayMode& mode, std::string* failure) {
  // Asking for the current state succeeds without change, so a repeated switch on keeps the saved
  // windowed size.
  if (on == full_screen_) return true;
  if (on) {
    if (settings_.refuse_display_change) {
      if (failure) *failure = "the display mode change was refused";
      return false;
    }
    // The windowed client size is saved here and restored when full screen is switched off.
    windowed_client_ = window_.client_size;
    window_.client_size = mode.size;
  } else {
    window_.client_size = windowed_client_;
  }
  full_screen_ = on;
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
  // When processes are not started, the call reports success as if the program had started.
  if (settings_.start_processes) return SpawnDetached(path, args);
  if (!settings_.quiet) std::fprintf(stderr, "headless: not starting %s\n", path.c_str());
  return true;
}

bool HeadlessPlatform::RunProcessAndWait(const std::string& path,
                                         const std::vector<std::string>& args) {
  // Recorded with `wait` set, so tests can tell waited runs from detached starts.
  process_starts_.push_back({path, args, true});
  if (settings_.start_processes) return RunAndWait(path, args);
  if (!settings_.quiet) std::fprintf(stderr, "headless: not starting %s\n", path.c_str());
  return true;
}

}  // namespace corvane::platform
