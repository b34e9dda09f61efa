// The headless backend: no display, and an audio device that only renders (and records) in step
// with the clock. Its clock is virtual: a sleep advances it instead of waiting, so runs are fast
// and give the same result every time. Dialogs print to stderr and take a configured answer. The
// main window is a record that tests can inspect; events come only from PostEvent.
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/headless/virtual_audio.h"
#include "platform/headless/virtual_clock.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/windows.h"

namespace corvane::platform {

class HeadlessPlatform : public Platform {
 public:
  struct Settings {
    bool positive_answers = false;  // Yes / OK / Edit instead of No / Cancel / Exit
    bool quiet = false;             // do not print dialogs to stderr
    bool main_window_active = true;
    Size desktop{1920, 1080};
    int refresh_rate = 60;
    bool fail_window_creation = false;
    // Programs are only recorded (and announced on stderr) unless this is set, so that a test
    // run never leaves processes behind.
    bool start_processes = false;
    uint64_t wall_clock_epoch_ms = 1700000000000ull;  // wall clock at virtual time 0
    // The display modes full screen may switch to; empty: the desktop's own.
    std::vector<DisplayMode> display_modes = {};
    bool refuse_display_change = false;  // the system refuses every mode switch
  };

  // What the headless windows keep beyond window 0's record: every window's state as the
  // window calls left it.
  struct GameWindowRecord {
    bool exists = false;
    bool visible = false;
    std::string title;
    Size client;
    Point position;
    int alpha = 255;
    ZOrder z_order = ZOrder::kTop;
    bool minimised = false;
    bool maximised = false;
    bool resizable = false;
    bool maximise_box = true;
    int flashes = 0;
    int drags = 0;             // drags started from the game's drag area
    int frames_presented = 0;  // windows 1..3: presentations (pixels or black)
  };

  struct WindowState {
    bool exists = false;
    bool visible = false;
    std::string title;  // code page 932
    Size client_size;
    int activations = 0;
    int frames_presented = 0;  // calls that showed pixels or black
    Rect last_presented;       // the client area the last call painted
  };

  struct ProcessStart {
    std::string path;
    std::vector<std::string> args;
    bool wait = false;  // started to be waited for
  };

  HeadlessPlatform() = default;
  explicit HeadlessPlatform(const Settings& settings) : settings_(settings) {}

  const char* Name() const override { return "headless"; }

  uint32_t TimeMs() override { return clock_.Now32(); }
  void SleepMs(uint32_t ms) override { clock_.Sleep(ms); }
  uint64_t WallClockMs() override { return settings_.wall_clock_epoch_ms + clock_.Now32(); }

  MessageBoxAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                                  MessageBoxKind kind, MessageBoxIcon icon) override;
  ErrorDialogAnswer ShowErrorDialog(std::string_view title, std::string_view text,
                                    bool edit_enabled) override;

  bool IsMainWindowActive() override { return settings_.main_window_active; }
  Point MouseScreenPosition() override { return mouse_; }
  Size DesktopSize() override { return settings_.desktop; }
  DisplayFacts Desktop() override { return {settings_.desktop, 32, settings_.refresh_rate}; }

  bool CreateMainWindow(const WindowParams& params) override;
  bool HasMainWindow() override { return window_.exists; }
  void ShowMainWindow() override { window_.visible = window_.exists; }
  void HideMainWindow() override { window_.visible = false; }
  bool IsMainWindowVisible() override { return window_.visible; }
  void ActivateMainWindow() override;
  void SetMainWindowTitle(std::string_view cp932_title) override;
  void SetMainWindowClientSize(Size size) override { window_.client_size = size; }
  Size MainWindowClientSize() override { return window_.client_size; }
  void DestroyMainWindow() override { window_ = WindowState{}; }
  void PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) override;
  void PresentBlack() override;

  bool PollEvent(Event* out) override;
  void WaitForEvent(uint32_t ms) override;
  void PostEvent(const Event& event) override;

  // The input state follows the events as the pump takes them: keys and buttons go down and
  // up, the cursor moves, focus changes window 0's activity, joystick events fill their slot.
  void TakeInputSnapshot(InputSnapshot* out) override;
  void SetCursorVisible(bool visible) override { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  bool CreateGameWindow(int window, const GameWindowParams& wanted) override;
  void DestroyGameWindow(int window) override;
  GameWindowFacts QueryGameWindow(int window) override;
  void SetGameWindowVisible(int window, bool visible) override;
  void SetGameWindowTitle(int window, std::string_view cp932_title) override;
  void MoveGameWindow(int window, Point outer_position) override;
  void SetGameWindowClientSize(int window, Size client) override;
  void SetGameWindowOpacity(int window, int alpha) override;
  void SetGameWindowZOrder(int window, ZOrder order) override;
  void ChangeGameWindowShow(int window, WindowShowChange change) override;
  void FlashGameWindow(int window, int timeout_ms, int count) override;
  void StartWindowDrag(int window) override;
  void SetGameWindowFrame(int window, bool resizable, bool maximise_box) override;
  void PresentGameWindowPixels(int window, const uint8_t* pixels, int stride, Rect source,
                               Point at) override;
  void PresentGameWindowBlack(int window) override;
  std::vector<DisplayMode> DisplayModes() override;
  bool SetFullScreen(bool on, const DisplayMode& mode, std::string* failure) override;
  // Every window's record (window 0's mirrors the main window).
  GameWindowRecord game_window(int window);
  bool full_screen() const { return full_screen_; }

  // Headless runs start no process unless settings().start_processes asks for it; every request
  // is recorded in process_starts().
  bool StartProcess(const std::string& path, const std::vector<std::string>& args) override;
  bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& args) override;

  // The virtual audio device: it renders in step with the virtual clock (virtual_audio.h).
  AudioDevice* Audio() override { return &audio_; }

  // Test controls.
  Settings& settings() { return settings_; }
  void SetTime(uint32_t ms) { clock_.Set(ms); }
  VirtualClock& clock() { return clock_; }
  VirtualAudioDevice& audio() { return audio_; }
  void SetMouse(Point p) { mouse_ = p; }
  // Every dialog shown, as "caption\ntext" in code page 932, for tests to inspect.
  const std::vector<std::string>& dialogs() const { return dialogs_; }
  void ClearDialogs() { dialogs_.clear(); }
  const WindowState& window() const { return window_; }
  // What the main window's client area shows: client width x height pixels (0xAARRGGBB), black
  // until something is presented. Resizing the client area starts it black again.
  std::vector<uint32_t> ScreenPixels();
  const std::vector<ProcessStart>& process_starts() const { return process_starts_; }

 private:
  Settings settings_;
  VirtualClock clock_;
  VirtualAudioDevice audio_{clock_};
  Point mouse_;
  std::vector<std::string> dialogs_;
  WindowState window_;
  std::mutex screen_mutex_;  // presentation may come from the game thread
  Size screen_size_;
  std::vector<uint32_t> screen_;
  std::vector<ProcessStart> process_starts_;
  std::mutex events_mutex_;
  std::deque<Event> events_;
  void ApplyToInput(const Event& event);
  InputSnapshot input_;  // keys, cursor and joysticks; guarded by events_mutex_
  GameWindowRecord windows_[kMaxGameWindows];  // window 0: what the main window lacks
  bool full_screen_ = false;
  Size windowed_client_;  // window 0's client size before full screen
  GameWindowRecord* Record(int window) {
    return window >= 0 && window < kMaxGameWindows ? &windows_[window] : nullptr;
  }
  bool cursor_visible_ = true;
};

}  // namespace corvane::platform
