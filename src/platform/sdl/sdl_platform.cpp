/*
 * Implements the Platform interface on SDL: windows, drawing, input, dialogs, audio, full screen
 * and child processes. OpenSdlPlatform starts SDL, refuses a video driver that draws nowhere, and
 * builds an SdlPlatform. The thread that constructs it owns the windows. Window calls from other
 * threads become closures in pending_, and a registered wake event is pushed so the next PollEvent
 * runs them. Pixels from those threads are copied before queuing. mutex_ guards pending_ and the
 * posted_ event queue. Each window index has a WindowScreen, with 0 for the main window.
 */
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/sdl/leak_check_pause.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/spawn.h"
#include "platform/system.h"
#include "platform/windows.h"

namespace corvane::platform {
namespace {

// Returns -1 only when video or events fail to start. Controller support and the mapping files are
// optional, and their failures are ignored.
int StartSdl() {
  LeakCheckPause pause;
  // Only drivers that show something, unless the user chose one: without a display SDL would
  // otherwise settle for one that draws nowhere.
  if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,kmsdrm");
  // Closing the last window is a close request like any other: the game's close mode decides
  // whether the program ends.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The hints above are set before SDL_Init so that the video subsystem sees them when it starts.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
  // Controllers are welcome but not needed: a machine without them still runs the game.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // The community mapping database, when the system or the player provides one.
  for (const char* path : {"/usr/share/sdl-jstest/gamecontrollerdb.txt",
                           "/usr/share/games/gamecontrollerdb.txt", "gamecontrollerdb.txt"}) {
    // A missing file fails only its own call, and each file found adds its mappings. The last,
    // relative path is resolved against the working directory.
    SDL_GameControllerAddMappingsFromFile(path);
  }
  return 0;
}

void EndSdl() {
  LeakCheckPause pause;
  SDL_Quit();
}

// The X1, X2 and any other buttons map to kNone; Translate drops those events.
MouseButton ButtonFor(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
  }
  return MouseButton::kNone;
}

// The mouse buttons as Windows numbers them among the virtual keys.
constexpr struct {
  // The SDL_GetGlobalMouseState bit that shows this button is held.
  uint32_t mask;
  // The index into InputSnapshot::keys that is set while the button is down.
  int virtual_key;
} kMouseKeys[] = {{SDL_BUTTON_LMASK, kVkLeftButton},
                  {SDL_BUTTON_RMASK, kVkRightButton},
                  {SDL_BUTTON_MMASK, kVkMiddleButton},
                  {SDL_BUTTON_X1MASK, kVkExtraButton1},
                  {SDL_BUTTON_X2MASK, kVkExtraButton2}};

// Only the thread recorded in main_thread_ touches SDL windows; other threads go through
// OnMainThread. Screens are made from their windows and are reset before those windows are
// destroyed.
class SdlPlatform : public Platform {
 public:
  // The constructing thread becomes the owner of the windows. wake_event_ reserves one SDL user
  // event type, used only to wake the pump.
  SdlPlatform() : main_thread_(std::this_thread::get_id()) { wake_event_ = SDL_RegisterEvents(1); }
  // Shutdown order: audio first, since it quits its own subsystem. Next come the sub windows, each
  // with its screen reset before the window, then the controllers and the main window. SDL_Quit
  // comes last.
  ~SdlPlatform() override {
    audio_.reset();
    for (int n = 1; n < kMaxGameWindows; ++n) {
      screens_[n].reset();
      if (sub_windows_[n]) SDL_DestroyWindow(sub_windows_[n]);
      sub_windows_[n] = nullptr;
    }
    for (SDL_GameController*& pad : pads_) {
      if (pad) SDL_GameControllerClose(pad);
      pad = nullptr;
    }
    DestroyMainWindow();
    EndSdl();
  }

  const char* Name() const override { return "sdl"; }

  // Created on first use; later calls return the same device.
  AudioDevice* Audio() override {
    if (!audio_) audio_ = MakeSdlAudioDevice();
    return audio_.get();
  }

  // Milliseconds since SDL started, in 32 bits, so the value wraps after about 49.7 days.
  uint32_t TimeMs() override { return SDL_GetTicks(); }
  void SleepMs(uint32_t ms) override { SDL_Delay(ms); }
  // Milliseconds since the Unix epoch; for example, tv_sec 10 with tv_usec 2500 gives 10002.
  uint64_t WallClockMs() override {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
  }

  MessageBoxAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                                  MessageBoxKind kind, MessageBoxIcon icon) override;
  ErrorDialogAnswer ShowErrorDialog(std::string_view title, std::string_view text,
                                    bool edit_enabled) override;

  // Reads the window flags directly from whichever thread calls; nothing is queued.
  bool IsMainWindowActive() override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
  }
  Point MouseScreenPosition() override {
    Point p;
    SDL_GetGlobalMouseState(&p.x, &p.y);
    return p;
  }
  Size DesktopSize() override { return Desktop().size; }
  // Asks only about display 0. When the query fails, facts is returned as default-constructed.
  DisplayFacts Desktop() override {
    DisplayFacts facts;
    LeakCheckPause pause;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      facts.size = {mode.w, mode.h};
      facts.bits_per_pixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
      facts.refresh_rate = mode.refresh_rate;
    }
    return facts;
  }

  bool CreateMainWindow(const WindowParams& params) override;
  bool HasMainWindow() override { return window_ != nullptr; }
  // Painting black right after showing keeps the new window from showing leftover content.
  void ShowMainWindow() override {
    OnMainThread([this] {
      if (!window_) return;
      SDL_ShowWindow(window_);
      FillBlack();
    });
  }
  void HideMainWindow() override {
    OnMainThread([this] {
      if (window_) SDL_HideWindow(window_);
    });
  }
  bool IsMainWindowVisible() override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
  }
  void ActivateMainWindow() override {
    OnMainThread([this] {
      if (!window_) return;
      SDL_ShowWindow(window_);
      SDL_RestoreWindow(window_);
      SDL_RaiseWindow(window_);
    });
  }
  // The title is converted on the calling thread and copied into the closure, so the text outlives
  // the call until the pump runs it.
  void SetMainWindowTitle(std::string_view cp932_title) override {
    std::string utf8 = Cp932ToUtf8Lossy(cp932_title);
    OnMainThread([this, utf8] {
      if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
    });
  }
  void SetMainWindowClientSize(Size size) override {
    OnMainThread([this, size] {
      if (window_) SDL_SetWindowSize(window_, size.width, size.height);
    });
  }
  // Returns a default Size when there is no main window.
  Size MainWindowClientSize() override {
    Size s;
    if (window_) SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
  }
  // Runs on the calling thread rather than being queued. Any drag of this window is cancelled
  // first, so FollowDrag never moves a destroyed window.
  void DestroyMainWindow() override {
    if (!window_) return;
    LeakCheckPause pause;
    if (drag_.window == window_) drag_ = {};
    screens_[0].reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  void PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) override;
  void PresentBlack() override {
    OnMainThread([this] {
      if (window_) FillBlack();
    });
  }

  bool PollEvent(Event* out) override;
  // Only sleeps; an event arriving meanwhile does not end the wait early.
  void WaitForEvent(uint32_t ms) override { SDL_Delay(ms); }
  // The event is queued under the lock before Wake, so the pump that the wake event rouses already
  // finds it in posted_.
  void PostEvent(const Event& event) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted_.push_back(event);
    }
    Wake();
  }

  bool StartProcess(const std::string& path, const std::vector<std::string>& args) override {
    return SpawnDetached(path, args);
  }

  void TakeInputSnapshot(InputSnapshot* out) override;
  void SetCursorVisible(bool visible) override {
    OnMainThread([visible] { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
  }

  bool CreateGameWindow(int n, const GameWindowParams& wanted) override;
  // Window 0 is destroyed at once on the calling thread. Other indices are queued and checked
  // against the range when they run, so an out-of-range n does nothing.
  void DestroyGameWindow(int n) override {
    if (n == 0) return DestroyMainWindow();
    OnMainThread([this, n] {
      if (n < 1 || n >= kMaxGameWindows) return;
      if (SDL_Window* w = sub_windows_[n]) {
        if (drag_.window == w) drag_ = {};
        screens_[n].reset();
        SDL_DestroyWindow(w);
      }
      sub_windows_[n] = nullptr;
    });
  }
  GameWindowFacts QueryGameWindow(int n) override;
  // The OnWindow calls below look up the window when the closure runs. A window destroyed in the
  // meantime is skipped.
  void SetGameWindowVisible(int n, bool visible) override {
    OnWindow(n, [visible](SDL_Window* w) { visible ? SDL_ShowWindow(w) : SDL_HideWindow(w); });
  }
  void SetGameWindowTitle(int n, std::string_view cp932_title) override {
    const std::string utf8 = Cp932ToUtf8Lossy(cp932_title);
    OnWindow(n, [utf8](SDL_Window* w) { SDL_SetWindowTitle(w, utf8.c_str()); });
  }
  void MoveGameWindow(int n, Point p) override {
    OnWindow(n, [p](SDL_Window* w) { SDL_SetWindowPosition(w, p.x, p.y); });
  }
  void SetGameWindowClientSize(int n, Size size) override {
    OnWindow(n, [size](SDL_Window* w) { SDL_SetWindowSize(w, size.width, size.height); });
  }
  // alpha runs 0 to 255 and becomes SDL's 0 to 1; for example, 128 gives about 0.502.
  void SetGameWindowOpacity(int n, int alpha) override {
    OnWindow(n, [alpha](SDL_Window* w) { SDL_SetWindowOpacity(w, alpha / 255.0f); });
  }
  // kTopmost turns always-on-top on and raises the window. kTop raises it without always-on-top.
  // Any other order only turns always-on-top off.
  void SetGameWindowZOrder(int n, ZOrder order) override {
    OnWindow(n, [order](SDL_Window* w) {
      SDL_SetWindowAlwaysOnTop(w, order == ZOrder::kTopmost ? SDL_TRUE : SDL_FALSE);
      if (order == ZOrder::kTop || order == ZOrder::kTopmost) SDL_RaiseWindow(w);
    });
  }
  void ChangeGameWindowShow(int n, WindowShowChange change) override {
    OnWindow(n, [change](SDL_Window* w) {
      switch (change) {
        case WindowShowChange::kMinimise:
          SDL_MinimizeWindow(w);
          break;
        case WindowShowChange::kMinimiseAndHide:
          SDL_MinimizeWindow(w);
          SDL_HideWindow(w);
          break;
        case WindowShowChange::kMaximise:
          SDL_MaximizeWindow(w);
          break;
        case WindowShowChange::kRestore:
          SDL_RestoreWindow(w);
          break;
        case WindowShowChange::kRaise:
          SDL_ShowWindow(w);
          SDL_RaiseWindow(w);
          break;
      }
    });
  }
  // The second argument is not used. A positive count gives a brief flash; zero or less flashes
  // until the window gets focus.
  void FlashGameWindow(int n, int, int count) override {
    OnWindow(n, [count](SDL_Window* w) {
      SDL_FlashWindow(w, count > 0 ? SDL_FLASH_BRIEFLY : SDL_FLASH_UNTIL_FOCUSED);
    });
  }
  // Starts a drag only while the left button is held. The drag records where the cursor and the
  // window started, and FollowDrag moves the window by the cursor's offset from there.
  void StartWindowDrag(int n) override {
    OnWindow(n, [this](SDL_Window* w) {
      Point cursor;
      if (!(SDL_GetGlobalMouseState(&cursor.x, &cursor.y) & SDL_BUTTON_LMASK)) return;
      drag_ = {w, cursor, {}};
      SDL_GetWindowPosition(w, &drag_.window_start.x, &drag_.window_start.y);
    });
  }
  // Only resizability is applied; the third argument is not used.
  void SetGameWindowFrame(int n, bool resizable, bool) override {
    OnWindow(n, [resizable](SDL_Window* w) {
      SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
    });
  }
  // Unlike PresentPixels, a secondary window's pixels are always copied and queued, even when
  // called from the main thread.
  void PresentGameWindowPixels(int n, const uint8_t* pixels, int stride, Rect source,
                               Point at) override {
    if (n == 0) return PresentPixels(pixels, stride, source, at);
    if (!pixels || source.width <= 0 || source.height <= 0) return;
    // first points at the source rectangle's top-left pixel, at 4 bytes per pixel. For example,
    // with x=10, y=2 and stride 2560, the offset is 2*2560 + 40 = 5160.
    const uint8_t* first =
        pixels + static_cast<size_t>(source.y) * stride + 4 * static_cast<size_t>(source.x);
    const size_t row_bytes = 4 * static_cast<size_t>(source.width);
    // The copy is tightly packed, so its stride is row_bytes. A shared_ptr keeps the closure
    // copyable, as std::function requires.
    auto copy = std::make_shared<std::vector<uint8_t>>(row_bytes * source.height);
    for (int y = 0; y < source.height; ++y) {
      std::memcpy(copy->data() + y * row_bytes, first + static_cast<size_t>(y) * stride, row_bytes);
    }
    OnMainThread([this, n, copy, source, at, row_bytes] {
      if (WindowScreen* screen = ScreenAt(n))
        screen->Blit(copy->data(), static_cast<int>(row_bytes), source.width, source.height, at);
    });
  }
  void PresentGameWindowBlack(int n) override {
    if (n == 0) return PresentBlack();
    OnMainThread([this, n] {
      if (WindowScreen* screen = ScreenAt(n)) screen->FillBlack();
    });
  }
  // The setting is read only when a window and its screen are created, so it affects windows
  // created afterwards.
  void SetHardwareScaling(bool wanted) override { hardware_scaling_ = wanted; }
  bool ScalesOnPresent(int n) override {
    const WindowScreen* screen = ScreenAt(n);
    return screen && screen->scales();
  }
  void PresentGameWindowFrame(int n, const uint8_t* pixels, int stride, Size frame, Rect changed,
                              Rect to, bool smooth) override;
  // Repacks the captured surface from its pitch into rows of exactly width pixels. An empty vector
  // and a zero size mean nothing could be captured.
  std::vector<uint32_t> ShownPixels(int n, Size* size) override {
    *size = {};
    WindowScreen* screen = ScreenAt(n);
    SDL_Surface* picture = screen ? screen->Capture() : nullptr;
    if (!picture) return {};
    *size = {picture->w, picture->h};
    std::vector<uint32_t> pixels(static_cast<size_t>(picture->w) * picture->h);
    for (int y = 0; y < picture->h; ++y) {
      std::memcpy(pixels.data() + static_cast<size_t>(y) * picture->w,
                  static_cast<const uint8_t*>(picture->pixels) + static_cast<size_t>(y) * picture->pitch,
                  4 * static_cast<size_t>(picture->w));
    }
    // The surface from Capture is freed here once its rows are copied.
    SDL_FreeSurface(picture);
    return pixels;
  }
  std::vector<DisplayMode> DisplayModes() override;
  bool SetFullScreen(bool on, const DisplayMode& mode, std::string* failure) override;
  bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& args) override {
    return RunAndWait(path, args);
  }

 private:
  std::unique_ptr<AudioDevice> audio_;
  // SDL's window functions belong to the thread that created the window; calls from the game
  // thread are queued and run by the next pump.
  void OnMainThread(std::function<void()> action) {
    if (std::this_thread::get_id() == main_thread_) {
      LeakCheckPause pause;
      action();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(action));
    }
    Wake();
  }
  // A call on window n, on the thread that owns the windows.
  template <typename Action>
  void OnWindow(int n, Action action) {
    // The window is looked up when the closure runs, not when it is queued.
    OnMainThread([this, n, action] {
      if (SDL_Window* w = WindowAt(n)) action(w);
    });
  }
  // Pushing a user event from another thread makes SDL_PollEvent return in the pump, which then
  // runs the pending actions.
  void Wake() {
    SDL_Event e = {};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }
  // Actions are swapped out under the lock and run after it is released. An action that posts an
  // event, or queues more work, takes mutex_ itself and would otherwise block. Work queued
  // meanwhile waits for the next call.
  void RunPending() {
    std::vector<std::function<void()>> actions;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      actions.swap(pending_);
    }
    LeakCheckPause pause;
    for (auto& action : actions) action();
  }
  // First in, first out. Erasing the front shifts the rest, which is cheap for the few events
  // posted here.
  bool TakePosted(Event* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (posted_.empty()) return false;
    *out = posted_.front();
    posted_.erase(posted_.begin());
    return true;
  }
  bool Translate(const SDL_Event& e, Event* out);
  void Blit(const uint8_t* first, int stride, int width, int height, Point at);
  void FillBlack() {
    if (screens_[0]) screens_[0]->FillBlack();
  }
  // A dialog gets the main window as its parent only on the owning thread; from other threads the
  // box is shown without a parent.
  SDL_Window* ParentForDialog() {
    return std::this_thread::get_id() == main_thread_ ? window_ : nullptr;
  }
  // Shows a box with the buttons; the id of the one pressed, or -1 when no box could be shown
  // (or it was closed).
  int ShowBox(uint32_t flags, std::string_view caption, std::string_view text,
              const std::vector<SDL_MessageBoxButtonData>& buttons) {
    // The closure-free call keeps c and t alive for the whole time SDL_ShowMessageBox uses their
    // pointers.
    const std::string c = Cp932ToUtf8Lossy(caption), t = Cp932ToUtf8Lossy(text);
    SDL_MessageBoxData data = {flags,
                               ParentForDialog(),
                               c.c_str(),
                               t.c_str(),
                               static_cast<int>(buttons.size()),
                               buttons.data(),
                               nullptr};
    int pressed = -1;
    LeakCheckPause pause;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed;
  }

  // Index 0 is the main window, 1 up to kMaxGameWindows-1 are the sub windows, and anything else
  // gives null.
  SDL_Window* WindowAt(int n) {
    if (n == 0) return window_;
    return n > 0 && n < kMaxGameWindows ? sub_windows_[n] : nullptr;
  }
  WindowScreen* ScreenAt(int n) const {
    return n >= 0 && n < kMaxGameWindows ? screens_[n].get() : nullptr;
  }
  // Flags for a new game window: a hardware screen draws at the display's real pixel size.
  uint32_t NewWindowFlags() const {
    // Every new window starts hidden. Hardware scaling also asks for the display's full pixel
    // density.
    const uint32_t high_dpi = hardware_scaling_ ? uint32_t{SDL_WINDOW_ALLOW_HIGHDPI} : 0u;
    return uint32_t{SDL_WINDOW_HIDDEN} | high_dpi;
  }
  // Returns 0 for an unknown id. An event from a window no longer listed is therefore credited to
  // the main window.
  int IndexOf(uint32_t window_id) {
    for (int n = 0; n < kMaxGameWindows; ++n) {
      SDL_Window* w = WindowAt(n);
      if (w && SDL_GetWindowID(w) == window_id) return n;
    }
    return 0;
  }
  // Takes the first free slot. When all kMaxJoysticks slots are in use, the new controller is
  // ignored.
  void OpenController(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    for (SDL_GameController*& pad : pads_) {
      if (pad) continue;
      pad = SDL_GameControllerOpen(device_index);
      return;
    }
  }
  // Removal events carry a joystick instance id rather than the device index, so open pads are
  // matched on that.
  void CloseController(SDL_JoystickID id) {
    for (SDL_GameController*& pad : pads_) {
      if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
      }
    }
  }
  void SnapshotControllers(InputSnapshot* out);
  // The file name carries the local time to the second, so two pictures taken in the same second
  // get the same name. Failures to create the folder or save the picture are ignored.
  static void SaveScreenshot(WindowScreen* screen) {
    SDL_Surface* surface = screen ? screen->Capture() : nullptr;
    if (!surface) return;
    const std::string folder = UserPicturesFolder();
    CreateDirectories(folder);
    timeval tv;
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "corvane-%Y%m%d-%H%M%S.bmp", &local);
    SDL_SaveBMP(surface, (folder + "/" + name).c_str());
    SDL_FreeSurface(surface);
  }

  std::thread::id main_thread_;
  SDL_Window* window_ = nullptr;
  // Slot 0 stays unused; the main window lives in window_.
  SDL_Window* sub_windows_[kMaxGameWindows] = {};           // windows 1..3
  // Slot 0 belongs to window_, and slot n to sub_windows_[n].
  std::unique_ptr<WindowScreen> screens_[kMaxGameWindows];  // how each window shows pixels
  bool hardware_scaling_ = false;
  // A drag from the game's drag area: the window follows the cursor until the left button is up.
  struct WindowDrag {
    SDL_Window* window = nullptr;
    Point cursor_start;
    Point window_start;
  } drag_;
  void FollowDrag();
  // One slot per snapshot joystick index; a null slot means no controller there.
  SDL_GameController* pads_[kMaxJoysticks] = {};
  uint32_t wake_event_ = 0;
  // Guards pending_ and posted_, which the game thread and the owning thread both touch.
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<Event> posted_;
};

// Each button's id is the MessageBoxAnswer it stands for, so the pressed id is cast straight back.
MessageBoxAnswer SdlPlatform::ShowMessageBox(std::string_view caption, std::string_view text,
                                             MessageBoxKind kind, MessageBoxIcon icon) {
  // Buttons are listed in the order they appear; the answer is the button id.
  std::vector<SDL_MessageBoxButtonData> buttons;
  const int kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  const int kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (kind) {
    case MessageBoxKind::kOk:
      // With a single button, both return and escape choose OK.
      buttons = {{kReturn | kEscape, static_cast<int>(MessageBoxAnswer::kOk), "OK"}};
      break;
    case MessageBoxKind::kOkCancel:
      buttons = {{kReturn, static_cast<int>(MessageBoxAnswer::kOk), "OK"},
                 {kEscape, static_cast<int>(MessageBoxAnswer::kCancel), "Cancel"}};
      break;
    case MessageBoxKind::kYesNo:
      buttons = {{kReturn, static_cast<int>(MessageBoxAnswer::kYes), "Yes"},
                 {kEscape, static_cast<int>(MessageBoxAnswer::kNo), "No"}};
      break;
  }
  // Any icon other than error or warning shows as information.
  uint32_t flags = icon == MessageBoxIcon::kError     ? SDL_MESSAGEBOX_ERROR
                   : icon == MessageBoxIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
  const int pressed = ShowBox(flags, caption, text, buttons);
  if (pressed < 0) {
    // No box could be shown (or it was closed): the cautious answer.
    return kind == MessageBoxKind::kOk      ? MessageBoxAnswer::kOk
           : kind == MessageBoxKind::kYesNo ? MessageBoxAnswer::kNo
                                            : MessageBoxAnswer::kCancel;
  }
  return static_cast<MessageBoxAnswer>(pressed);
}

// Edit appears only when enabled and then takes the return key. Without it, Exit takes both return
// and escape.
ErrorDialogAnswer SdlPlatform::ShowErrorDialog(std::string_view title, std::string_view text,
                                               bool edit_enabled) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  if (edit_enabled)
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT,
                       static_cast<int>(ErrorDialogAnswer::kEdit), "Edit"});
  const uint32_t exit_flags =
      SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
      (edit_enabled ? 0u : static_cast<uint32_t>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT));
  buttons.push_back({exit_flags, static_cast<int>(ErrorDialogAnswer::kExit), "Exit"});
  const int pressed = ShowBox(SDL_MESSAGEBOX_ERROR, title, text, buttons);
  // A box that could not be shown counts as Exit.
  if (pressed < 0) return ErrorDialogAnswer::kExit;
  return static_cast<ErrorDialogAnswer>(pressed);
}

// Runs on the calling thread, replacing any existing main window. The window is created hidden and
// centred, and ShowMainWindow shows it.
bool SdlPlatform::CreateMainWindow(const WindowParams& params) {
  DestroyMainWindow();
  std::string title = Cp932ToUtf8Lossy(params.title);
  LeakCheckPause pause;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             params.client_size.width, params.client_size.height,
                             NewWindowFlags() | (params.resizable ? uint32_t{SDL_WINDOW_RESIZABLE} : 0u));
  if (!window_) return false;
  // The screen is built with the current hardware-scaling setting and painted black before
  // anything is presented.
  screens_[0] = std::make_unique<WindowScreen>(window_, hardware_scaling_);
  FillBlack();
  return true;
}

// On the owning thread, the caller's buffer is drawn at once without a copy.
void SdlPlatform::PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) {
  if (!pixels || source.width <= 0 || source.height <= 0) return;
  const uint8_t* first = pixels + static_cast<size_t>(source.y) * stride + 4 * size_t(source.x);
  if (std::this_thread::get_id() == main_thread_) {
    Blit(first, stride, source.width, source.height, at);
    return;
  }
  // From the game thread: the rows are copied now, because the engine composes the next frame
  // into the same buffer, and shown by the main thread's next pump.
  const size_t row_bytes = 4 * static_cast<size_t>(source.width);
  auto copy = std::make_shared<std::vector<uint8_t>>(row_bytes * source.height);
  for (int y = 0; y < source.height; ++y) {
    std::memcpy(copy->data() + y * row_bytes, first + static_cast<size_t>(y) * stride, row_bytes);
  }
  OnMainThread([this, copy, source, at, row_bytes] {
    Blit(copy->data(), static_cast<int>(row_bytes), source.width, source.height, at);
  });
}

// Does nothing when the main window has no screen.
void SdlPlatform::Blit(const uint8_t* first, int stride, int width, int height, Point at) {
  if (screens_[0]) screens_[0]->Blit(first, stride, width, height, at);
}

// The changed rectangle is drawn into window n's screen, which also receives the whole frame size,
// the target rectangle and the smoothing choice.
void SdlPlatform::PresentGameWindowFrame(int n, const uint8_t* pixels, int stride, Size frame,
                                         Rect changed, Rect to, bool smooth) {
  if (!pixels || changed.width <= 0 || changed.height <= 0) return;
  // first is the changed rectangle's top-left pixel in the caller's buffer, at 4 bytes per pixel.
  const uint8_t* first =
      pixels + static_cast<size_t>(changed.y) * stride + 4 * static_cast<size_t>(changed.x);
  if (std::this_thread::get_id() == main_thread_) {
    if (WindowScreen* screen = ScreenAt(n))
      screen->ShowFrame(first, stride, frame, changed, to, smooth);
    return;
  }
  // From the game thread: the changed rows are copied now (the next frame is composed into the
  // same buffer) and shown by the main thread's next pump.
  const size_t row_bytes = 4 * static_cast<size_t>(changed.width);
  auto copy = std::make_shared<std::vector<uint8_t>>(row_bytes * changed.height);
  for (int y = 0; y < changed.height; ++y) {
    std::memcpy(copy->data() + y * row_bytes, first + static_cast<size_t>(y) * stride, row_bytes);
  }
  OnMainThread([this, n, copy, row_bytes, frame, changed, to, smooth] {
    if (WindowScreen* screen = ScreenAt(n))
      screen->ShowFrame(copy->data(), static_cast<int>(row_bytes), frame, changed, to, smooth);
  });
}

// Returns false for events the game does not see. Those include events consumed here, such as
// controller hot-plug, and keys or buttons with no mapping. out is reset first, so fields left
// unset are defaults.
bool SdlPlatform::Translate(const SDL_Event& e, Event* out) {
  *out = Event{};
  switch (e.type) {
    case SDL_QUIT:
      out->type = EventType::kQuit;
      return true;
    case SDL_WINDOWEVENT:
      // All window events carry the index of their window, found through IndexOf.
      out->window = IndexOf(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          out->type = EventType::kMinimised;
          return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
          out->type = EventType::kMaximised;
          return true;
        case SDL_WINDOWEVENT_RESTORED:
          out->type = EventType::kRestored;
          return true;
        case SDL_WINDOWEVENT_MOVED:
          out->type = EventType::kMoved;
          out->x = e.window.data1;
          out->y = e.window.data2;
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          out->type = EventType::kCloseRequest;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out->type = EventType::kFocusGained;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out->type = EventType::kFocusLost;
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out->type = EventType::kResize;
          out->x = e.window.data1;
          out->y = e.window.data2;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          out->type = EventType::kExposed;
          return true;
      }
      // Other window events, such as shown, hidden, enter and leave, are dropped.
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out->window = IndexOf(e.key.windowID);
      // Full screen and back: Alt+Enter or F11, as players expect of a game.
      if (e.type == SDL_KEYDOWN && !e.key.repeat &&
          (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
           (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        out->type = EventType::kToggleFullScreen;
        return true;
      }
      // Print Screen also keeps a picture of the window in the player's pictures folder; the
      // game sees the key as well.
      if (e.type == SDL_KEYDOWN && !e.key.repeat &&
          e.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        // Saves the screen of the window the key arrived in, with index 0 when the window is
        // unknown.
        SaveScreenshot(ScreenAt(out->window));
      }
      out->type = e.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp;
      out->key = VirtualKeyForScancode(e.key.keysym.scancode);
      // Keys that map to 0 are dropped.
      return out->key != 0;
    case SDL_MOUSEMOTION:
      out->window = IndexOf(e.motion.windowID);
      out->type = EventType::kMouseMove;
      out->x = e.motion.x;
      out->y = e.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->type =
          e.type == SDL_MOUSEBUTTONDOWN ? EventType::kMouseButtonDown : EventType::kMouseButtonUp;
      out->window = IndexOf(e.button.windowID);
      out->button = ButtonFor(e.button.button);
      out->x = e.button.x;
      out->y = e.button.y;
      return out->button != MouseButton::kNone;
    case SDL_MOUSEWHEEL:
      out->type = EventType::kMouseWheel;
      out->window = IndexOf(e.wheel.windowID);
      // A flipped device reports the opposite sign, so y=1 flipped becomes -1. Purely horizontal
      // scrolls leave wheel 0 and are dropped.
      out->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return out->wheel != 0;
    case SDL_FINGERDOWN:
      out->type = EventType::kTouch;
      out->window = IndexOf(e.tfinger.windowID);
      // Only a finger going down is reported, with no position.
      return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The graphics device lost the frames it kept: every window is painted whole again.
      for (int n = 0; n < kMaxGameWindows; ++n) {
        if (!screens_[n]) continue;
        screens_[n]->ForgetTextures();
        if (n == 0) continue;
        Event exposed;
        exposed.type = EventType::kExposed;
        exposed.window = n;
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(exposed);
      }
      out->type = EventType::kExposed;
      out->window = 0;
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      // Hot-plug only opens or closes a slot; the game sees controllers through snapshots.
      OpenController(e.cdevice.which);
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(e.cdevice.which);
      return false;
  }
  return false;
}

// Only the left stick's two axes are read. Bit b of buttons is SDL's controller button b, limited
// by both button counts. A pad that is no longer attached stays present with read_ok false and no
// readings.
void SdlPlatform::SnapshotControllers(InputSnapshot* out) {
  for (int j = 0; j < kMaxJoysticks; ++j) {
    SDL_GameController* pad = pads_[j];
    if (!pad) continue;
    JoystickState& state = out->joysticks[j];
    state.present = true;
    state.read_ok = SDL_GameControllerGetAttached(pad) == SDL_TRUE;
    if (!state.read_ok) continue;
    state.x = AxisFromSigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    state.y = AxisFromSigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < kMaxJoystickButtons; ++b) {
      if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)))
        state.buttons |= uint32_t{1} << b;
    }
  }
}

// Starts from an empty snapshot each time. A held shift key marks both the shared code and its
// left or right code.
void SdlPlatform::TakeInputSnapshot(InputSnapshot* out) {
  *out = InputSnapshot{};
  LeakCheckPause pause;
  int count = 0;
  const uint8_t* keys = SDL_GetKeyboardState(&count);
  for (int sc = 0; keys && sc < count; ++sc) {
    if (!keys[sc]) continue;
    if (const uint32_t vk = VirtualKeyForScancode(sc)) out->keys[vk] = kKeyDownBit;
    if (const uint32_t side = SideVirtualKeyForScancode(sc)) out->keys[side] = kKeyDownBit;
  }
  Point global;
  const uint32_t buttons = SDL_GetGlobalMouseState(&global.x, &global.y);
  for (const auto& m : kMouseKeys) {
    if (buttons & m.mask) out->keys[m.virtual_key] = kKeyDownBit;
  }
  for (int n = 0; n < kMaxGameWindows; ++n) {
    SDL_Window* w = WindowAt(n);
    if (!w) continue;
    const uint32_t flags = SDL_GetWindowFlags(w);
    out->window_exists[n] = true;
    out->window_active[n] = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    out->window_minimised[n] = (flags & SDL_WINDOW_MINIMIZED) != 0;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    // The cursor relative to each window's position; for example, a global (500,300) with the
    // window at (100,50) gives (400,250).
    out->cursor[n] = {global.x - x, global.y - y};
  }
  SnapshotControllers(out);
}

// Window 0 is delegated to CreateMainWindow. Creating over an existing index first destroys that
// window and its screen.
bool SdlPlatform::CreateGameWindow(int n, const GameWindowParams& wanted) {
  if (n == 0) return CreateMainWindow({wanted.title, wanted.client, wanted.resizable});
  if (n < 1 || n >= kMaxGameWindows) return false;
  const std::string title = Cp932ToUtf8Lossy(wanted.title);
  // Created on the thread that owns the windows; from the game thread the result is assumed.
  auto created = std::make_shared<bool>(false);
  OnMainThread([this, n, title, wanted, created] {
    screens_[n].reset();
    if (sub_windows_[n]) SDL_DestroyWindow(sub_windows_[n]);
    sub_windows_[n] = SDL_CreateWindow(title.c_str(), wanted.position.x, wanted.position.y,
                                       wanted.client.width, wanted.client.height, NewWindowFlags());
    if (sub_windows_[n])
      screens_[n] = std::make_unique<WindowScreen>(sub_windows_[n], hardware_scaling_);
    *created = sub_windows_[n] != nullptr;
  });
  // On the owning thread the closure has already run, so created holds the result. From another
  // thread the window is made later, and true is returned before that.
  return std::this_thread::get_id() == main_thread_ ? *created : true;
}

// A missing window gives default facts with exists left unset.
GameWindowFacts SdlPlatform::QueryGameWindow(int n) {
  GameWindowFacts facts;
  SDL_Window* w = WindowAt(n);
  if (!w) return facts;
  const uint32_t flags = SDL_GetWindowFlags(w);
  facts.exists = true;
  facts.visible = (flags & SDL_WINDOW_SHOWN) != 0;
  facts.active = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  facts.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
  facts.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  SDL_GetWindowPosition(w, &facts.position.x, &facts.position.y);
  SDL_GetWindowSize(w, &facts.client.width, &facts.client.height);
  // A failed display lookup returns a negative index, which is reported as monitor 0.
  facts.monitor = std::max(SDL_GetWindowDisplayIndex(w), 0);
  return facts;
}

// Lists the main window's display, or display 0 when there is none. Modes are kept once per size
// and depth, so modes that differ only in refresh rate collapse into one entry.
std::vector<DisplayMode> SdlPlatform::DisplayModes() {
  std::vector<DisplayMode> modes;
  const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    const DisplayMode m{{mode.w, mode.h}, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
    if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
  }
  // The desktop's own mode is always there, whatever depth the driver reports for the others.
  const DisplayFacts desktop = Desktop();
  // Always listed at 32 bits, even when the driver listed the desktop size at another depth.
  const DisplayMode own{desktop.size, 32};
  if (std::find(modes.begin(), modes.end(), own) == modes.end()) modes.push_back(own);
  return modes;
}

// From another thread the change is queued, true is returned at once, and failure is never filled
// in.
bool SdlPlatform::SetFullScreen(bool on, const DisplayMode& mode, std::string* failure) {
  if (std::this_thread::get_id() != main_thread_) {
    OnMainThread([this, on, mode] { SetFullScreen(on, mode, nullptr); });
    return true;
  }
  if (!window_) return false;
  LeakCheckPause pause;
  if (!on) {
    // Back to a window of the size it had (`mode` carries it): without a window manager the
    // window would keep the monitor's size.
    const bool ok = SDL_SetWindowFullscreen(window_, 0) == 0;
    if (mode.size.width > 0 && mode.size.height > 0)
      SDL_SetWindowSize(window_, mode.size.width, mode.size.height);
    return ok;
  }
  const DisplayFacts desktop = Desktop();
  int result = 0;
  if (mode.size == desktop.size) {
    // The desktop's own resolution needs no mode change.
    result = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_DisplayMode wanted = {};
    wanted.w = mode.size.width;
    wanted.h = mode.size.height;
    SDL_DisplayMode closest;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // SDL_GetClosestDisplayMode returns null when no mode fits, which counts as failure here.
    result = SDL_GetClosestDisplayMode(display, &wanted, &closest) ? 0 : -1;
    if (result == 0) result = SDL_SetWindowDisplayMode(window_, &closest);
    if (result == 0) result = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
  }
  if (result != 0) {
    // Undo what went through, so the window is as it was.
    if (failure) *failure = SDL_GetError();
    SDL_SetWindowFullscreen(window_, 0);
    return false;
  }
  return true;
}

// The window moves by how far the cursor has travelled. Starting at window (100,100) and cursor
// (150,110), a cursor at (170,140) puts the window at (120,130). Releasing the left button ends
// the drag.
void SdlPlatform::FollowDrag() {
  if (!drag_.window) return;
  Point cursor;
  if (!(SDL_GetGlobalMouseState(&cursor.x, &cursor.y) & SDL_BUTTON_LMASK)) {
    drag_ = {};
    return;
  }
  SDL_SetWindowPosition(drag_.window, drag_.window_start.x + cursor.x - drag_.cursor_start.x,
                        drag_.window_start.y + cursor.y - drag_.cursor_start.y);
}

// Returns at most one event per call, in this order: queued window work, drag, activation request,
// posted events, then SDL's queue. Returns false once SDL's queue is empty.
bool SdlPlatform::PollEvent(Event* out) {
  RunPending();
  FollowDrag();
  if (TakeActivationRequest()) {
    *out = Event{};
    out->type = EventType::kActivateRequest;
    return true;
  }
  if (TakePosted(out)) return true;
  SDL_Event e;
  LeakCheckPause pause;
  while (SDL_PollEvent(&e)) {
    // The wake event itself is never returned. It runs the newly queued work and checks for a
    // posted event.
    if (e.type == wake_event_) {
      RunPending();
      if (TakePosted(out)) return true;
      continue;
    }
    if (Translate(e, out)) return true;
  }
  return false;
}

}  // namespace

// Returns null, with a reason in why_not when given, if SDL cannot start or finds no display.
std::unique_ptr<Platform> OpenSdlPlatform(std::string* why_not) {
  if (StartSdl() != 0) {
    if (why_not) *why_not = SDL_GetError();
    // Undoes a partial start, so a later attempt begins from a clean SDL.
    EndSdl();
    return nullptr;
  }
  // Without a display SDL settles for a driver that draws nowhere; that is no display to us
  // unless the user chose it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool drawing_nowhere =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (drawing_nowhere && !SDL_getenv("SDL_VIDEODRIVER")) {
    if (why_not) *why_not = std::string("only SDL's \"") + driver + "\" video driver is available";
    EndSdl();
    return nullptr;
  }
  return std::make_unique<SdlPlatform>();
}

}  // namespace corvane::platform
