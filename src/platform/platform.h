// The port layer: every service the engine asks of the operating system or a device. The engine
// core includes no system header; it calls these. A backend (sdl/, headless/) implements them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::platform {

enum class MessageBoxKind { kOk, kOkCancel, kYesNo };
enum class MessageBoxIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageBoxAnswer { kOk, kCancel, kYes, kNo };
enum class ErrorDialogAnswer { kExit, kEdit };

struct Point {
  int x = 0;
  int y = 0;
};
struct Size {
  int width = 0;
  int height = 0;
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
};

// The backend in use. Start-up installs one; until then (and in unit tests that install none)
// a headless backend with default settings answers.
Platform& Get();
void Install(Platform* backend);

}  // namespace corvane::platform
