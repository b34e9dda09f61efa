// The port layer: every service the engine asks of the operating system or a device. The engine
// core includes no system header; it calls these. A backend (sdl/, headless/) implements them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

class AudioDevice;

enum class MessageBoxKind { kOk, kOkCancel, kYesNo };
enum class MessageBoxIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageBoxAnswer { kOk, kCancel, kYes, kNo };
enum class ErrorDialogAnswer { kExit, kEdit };

// Engine events delivered by the pump. Keys are Windows virtual-key codes (the backend maps its
// scancodes); mouse positions are in client coordinates of the event's window.
enum class EventType {
  kNone,
  kQuit,          // the session asks the program to end (or a thread posted it)
  kCloseRequest,  // the player asked to close a window
  kFocusGained,   // the window became the active one
  kFocusLost,
  kActivateRequest,  // another copy of the program asked this one to come to the front
  kKeyDown,
  kKeyUp,
  kMouseMove,
  kMouseButtonDown,
  kMouseButtonUp,
  kMouseWheel,
  kResize,
  kExposed,
  kJoystickButton,  // device: the joystick slot; key: the button; x: 1 down, 0 up
  kJoystickAxis,    // device: the joystick slot; key: the axis (0 x, 1 y); x: -32768..32767
  kTouch,           // a touch on the window (x, y in client coordinates)
  kMoved,
  kMinimised,
  kMaximised,
  kRestored,
  kToggleFullScreen,  // the player asked for full screen or back (Alt+Enter, F11)
};
enum class MouseButton : uint8_t { kNone, kLeft, kRight, kMiddle };

struct Event {
  EventType type = EventType::kNone;
  int window = 0;    // 0..3
  uint32_t key = 0;  // virtual-key code for key events
  MouseButton button = MouseButton::kNone;
  int x = 0, y = 0;  // mouse position, or the new client size for kResize
  int wheel = 0;     // wheel steps, positive away from the user
  int device = 0;    // joystick slot for joystick events
};

struct InputSnapshot;
struct GameWindowParams;
struct GameWindowFacts;
struct DisplayMode;
enum class ZOrder;
enum class WindowShowChange;

struct Point {
  int x = 0;
  int y = 0;
};
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct DisplayFacts {
  Size size;  // desktop size in pixels
  int bits_per_pixel = 32;
  int refresh_rate = 60;  // Hz; 0 when the system does not say
};

// The main game window (window 0) as start-up creates it.
struct WindowParams {
  std::string title;  // code page 932; the backend converts
  Size client_size;
  bool resizable = false;  // the player may drag the frame
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Name of the backend, for messages ("sdl", "headless").
  virtual const char* Name() const = 0;

  // --- Clock -----------------------------------------------------------------------------
  // A 32-bit millisecond counter that wraps, like the system time scripts were written for.
  virtual uint32_t TimeMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;

  // --- Dialogs (texts are code page 932; the backend converts) ---------------------------
  virtual MessageBoxAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                                          MessageBoxKind kind, MessageBoxIcon icon) = 0;
  // The script error dialog: the text, an Exit button and an Edit button that is offered only
  // when edit_enabled is set.
  virtual ErrorDialogAnswer ShowErrorDialog(std::string_view title, std::string_view text,
                                            bool edit_enabled) = 0;

  // --- Desktop and main window facts -----------------------------------------------------
  virtual bool IsMainWindowActive() = 0;
  virtual Point MouseScreenPosition() = 0;
  virtual Size DesktopSize() = 0;
  virtual DisplayFacts Desktop() = 0;

  // Wall-clock time in ms since 1970 (the headless backend keeps a fixed epoch plus its
  // virtual clock so that runs repeat).
  virtual uint64_t WallClockMs() = 0;

  // --- Main game window (window 0) -------------------------------------------------------
  // Creates the window hidden, with a black client area. False when it cannot be created.
  virtual bool CreateMainWindow(const WindowParams& params) = 0;
  virtual bool HasMainWindow() = 0;
  virtual void ShowMainWindow() = 0;
  virtual void HideMainWindow() = 0;
  virtual bool IsMainWindowVisible() = 0;
  // Restores the window if minimised and brings it to the front.
  virtual void ActivateMainWindow() = 0;
  virtual void SetMainWindowTitle(std::string_view cp932_title) = 0;
  virtual void SetMainWindowClientSize(Size size) = 0;
  virtual Size MainWindowClientSize() = 0;
  virtual void DestroyMainWindow() = 0;
  // Shows the rectangle `source` of a 32-bit frame (blue, green, red, alpha bytes per pixel;
  // `pixels` is the frame's top-left pixel, rows `stride` bytes apart) with its top-left corner
  // at `at` in the main window's client area; what falls outside the client area is cut off.
  // May be called from any thread: the backend takes a copy when it must show it on another.
  virtual void PresentPixels(const uint8_t* pixels, int stride, Rect source, Point at) = 0;
  // Paints the main window's whole client area black.
  virtual void PresentBlack() = 0;

  // --- Events --------------------------------------------------------------------------
  // Takes the next waiting event; false when none waits. Called on the main thread only.
  virtual bool PollEvent(Event* out) = 0;
  // Waits up to ms for an event to arrive without taking it. Never advances a virtual clock.
  virtual void WaitForEvent(uint32_t ms) = 0;
  // Queues an event for the main thread's pump. Safe to call from any thread.
  virtual void PostEvent(const Event& event) = 0;

  // --- Input (platform/input.h) ----------------------------------------------------------
  // The state of keys, mouse buttons, cursor, window activity and joysticks now. Called on the
  // main thread between frames. The default reports nothing down and window 0 as its activity.
  virtual void TakeInputSnapshot(InputSnapshot* out);
  virtual void SetCursorVisible(bool visible);

  // --- Game windows 0..3 (platform/windows.h) --------------------------------------------
  // The defaults serve window 0 through the main-window calls above and have no other window.
  virtual bool CreateGameWindow(int window, const GameWindowParams& wanted);
  virtual void DestroyGameWindow(int window);
  virtual GameWindowFacts QueryGameWindow(int window);
  virtual void SetGameWindowVisible(int window, bool visible);
  virtual void SetGameWindowTitle(int window, std::string_view cp932_title);
  virtual void MoveGameWindow(int window, Point outer_position);
  virtual void SetGameWindowClientSize(int window, Size client);
  virtual void SetGameWindowOpacity(int window, int alpha);  // 0..255
  virtual void SetGameWindowZOrder(int window, ZOrder order);
  virtual void ChangeGameWindowShow(int window, WindowShowChange change);
  virtual void FlashGameWindow(int window, int timeout_ms, int count);
  virtual void SetGameWindowFrame(int window, bool resizable, bool maximise_box);
  // The player drags the window from where the cursor is, as by its caption, until the left
  // button is released (a click on the game's own drag area).
  virtual void StartWindowDrag(int window);
  // PresentPixels and PresentBlack for any window (the defaults serve window 0 only).
  virtual void PresentGameWindowPixels(int window, const uint8_t* pixels, int stride, Rect source,
                                       Point at);
  virtual void PresentGameWindowBlack(int window);
  // Scaling by the graphics hardware. Asked for before windows are created: a window then gets a
  // hardware screen when the backend can make one, and keeps the 1:1 pixel path otherwise.
  virtual void SetHardwareScaling(bool wanted);
  // Whether window `window` scales frames itself (PresentGameWindowFrame).
  virtual bool ScalesOnPresent(int window);
  // Windows that scale on present: the frame of `frame` pixels (`pixels` its top-left pixel, rows
  // `stride` bytes apart) changed in `changed`; it is shown scaled to `to` (client coordinates)
  // over black, filtered when `smooth`. Any thread, as PresentPixels.
  virtual void PresentGameWindowFrame(int window, const uint8_t* pixels, int stride, Size frame,
                                      Rect changed, Rect to, bool smooth);
  // What window `window` shows now, in its drawable's pixels (0xAARRGGBB, rows top first), with
  // their count in `size`; empty where the backend cannot tell. Main thread only.
  virtual std::vector<uint32_t> ShownPixels(int window, Size* size);
  // Display modes of the monitor that holds window 0.
  virtual std::vector<DisplayMode> DisplayModes();
  // Window 0 covers its monitor at `mode` (its size as it is when `mode` is the desktop's) or
  // goes back to a window, as one change that is undone when a part fails; false then, with
  // what failed in `failure`.
  virtual bool SetFullScreen(bool on, const DisplayMode& mode, std::string* failure);

  // --- Processes -------------------------------------------------------------------------
  // Starts a program (UTF-8 path and arguments) that runs on after this one ends. False when it
  // cannot be started.
  virtual bool StartProcess(const std::string& path, const std::vector<std::string>& args) = 0;
  // Runs a program and blocks until it ends (a document opened and waited for). False when it
  // could not be started.
  virtual bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& args) = 0;

  // --- Audio -----------------------------------------------------------------------------
  // The audio output device (platform/audio.h), owned by the backend; nullptr when it has none.
  virtual AudioDevice* Audio() { return nullptr; }
};

// The backend in use. Start-up installs one; until then (and in unit tests that install none)
// a headless backend with default settings answers.
Platform& Get();
void Install(Platform* backend);

}  // namespace corvane::platform
