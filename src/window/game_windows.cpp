// Game window records and the window commands. Window 0 exists for the whole run; windows 1..3
// are created by SCREEN (which needs a title for that), hidden by WINDOWSHOW and closed by the
// player, which makes them "not created" again so that a later SCREEN creates them anew.
#include "window/game_windows.h"

#include <algorithm>
#include <cmath>

#include "layer/layer_tree.h"
#include "platform/windows.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "script/vm/command_api.h"
#include "window/display_state.h"
#include "window/window_state.h"

namespace corvane::window {
namespace {

// Script errors for requests that window 0 refuses or for a new window without a title; a system
// error when the platform refuses the full-screen mode.
constexpr runtime::ErrorId kErrorNotForMainWindow = 101310;
constexpr runtime::ErrorId kErrorWindowNeedsTitle = 101320;
constexpr runtime::ErrorId kErrorCannotHideMain = 101330;
constexpr runtime::ErrorId kErrorDisplayChangeRefused = 105210;
constexpr char kCloseQuestion[] = "終了します。よろしいですか？";
constexpr char kNoSuchFullScreenMode[] =
    "PC環境が %d x %d 解像度でのフルスクリーンに対応していません。";
// The side used when SCREEN creates a window with neither width (7) nor height (8) given.
constexpr int kDefaultSubWindowSize = 128;
constexpr int kMaxAlpha = 255;
// Window requests (system variables 117..120).
constexpr int kMaximiseRequest = 0, kMinimiseRequest = 1, kCloseRequest = 2;

// Indexed by window number. Record 0 is filled by InitialiseMainWindowRecord, and records 1.. are
// reset by RegisterWindowCommands.
GameWindow g_windows[kGameWindowCount];

// An empty title becomes one space, both at creation and on each retitling.
std::string TitleOrSpace(std::string_view title) {
  return title.empty() ? std::string(" ") : std::string(title);
}

// Only window 0 can be full screen or maximised. While it is, SCREEN leaves its design size and
// client extent alone.
bool FullScreenOrMaximised(int window) {
  return window == 0 && (Display().full_screen || Display().maximised);
}

// A design size change of an existing window resizes its client area to match; window 0's
// display and buffer follow in windowed mode.
void ApplyDesignSize(int n, platform::Platform& os, int width, int height) {
  // The record takes the size even for a window not yet created, so a later creation uses it. Only
  // a created window whose size really changed is resized on the platform.
  GameWindow& w = g_windows[n];
  const bool changed = width != w.width || height != w.height;
  w.width = width;
  w.height = height;
  if (n == 0) Display().design = {width, height};
  if (!w.created || !changed) return;
  os.SetGameWindowClientSize(n, {width, height});
  if (n == 0) SetWindowedDisplay({width, height});
}

// SCREEN 9 and 10: the client takes a width (or height), capped by the monitor, and the other
// side follows the design aspect.
void ApplyDisplayExtent(int n, platform::Platform& os, int64_t value, bool by_width) {
  // The clamp caps the given side at the monitor's side and lifts values below 1 to 1. Example:
  // design 640x480, by width 1000 on a 1920x1080 monitor gives a client of 1000 x (1000 * 480 /
  // 640) = 1000x750.
  const GameWindow& w = g_windows[n];
  if (!w.created || w.width <= 0 || w.height <= 0) return;
  const platform::Size monitor = os.DesktopSize();
  platform::Size client;
  if (by_width) {
    client.width = static_cast<int>(std::clamp<int64_t>(value, 1, monitor.width));
    client.height = static_cast<int>(int64_t{client.width} * w.height / w.width);
  } else {
    client.height = static_cast<int>(std::clamp<int64_t>(value, 1, monitor.height));
    client.width = static_cast<int>(int64_t{client.height} * w.width / w.height);
  }
  os.SetGameWindowClientSize(n, client);
  if (n == 0) SetWindowedDisplay(client);
}

// A created window starts at (0, 0) and visible. If the platform cannot create it, a message is
// shown, the run is asked to quit and false is returned.
bool CreateSubWindow(int n, platform::Platform& os) {
  GameWindow& w = g_windows[n];
  platform::GameWindowParams wanted;
  wanted.title = w.title;
  wanted.client = {w.width, w.height};
  wanted.position = {0, 0};
  if (!os.CreateGameWindow(n, wanted)) {
    ShowMessage(Sjis("エラー"), platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                "%s", Sjis("ウィンドウが生成できませんでした。").c_str());
    runtime::QuitFlag() = true;
    return false;
  }
  w.created = true;
  w.x = w.y = 0;
  w.visible = true;
  os.SetGameWindowVisible(n, true);
  return true;
}

// The behind-main value is refused for window 0; any other value is handed to the platform as a
// ZOrder unchecked.
int8_t ScreenZOrder(int n, platform::Platform& os, int64_t value) {
  if (n == 0 && value == static_cast<int64_t>(platform::ZOrder::kBehindMain)) {
    runtime::ReportScriptError(kErrorNotForMainWindow);
    return -1;
  }
  os.SetGameWindowZOrder(n, static_cast<platform::ZOrder>(value));
  return 0;
}

// Parameters 11..15 and 25: foreground, maximise box, full screen, minimise/restore, maximise
// toggle, resizable frame.
void ScreenShowState(int n, platform::Platform& os) {
  DisplayState& display = Display();
  // Param 12 sets the maximise box; it is skipped for the main window while it is full screen.
  if (int p = vm::Given(12); p && !(n == 0 && display.full_screen)) {
    os.SetGameWindowFrame(n, false, vm::Integer(p) == 1);
  }
  if (int p = vm::Given(11); p && vm::Integer(p) == 1) {
    os.ChangeGameWindowShow(n, platform::WindowShowChange::kRaise);
  }
  // Full screen applies to window 0 only; afterwards a redraw is flagged if layer display target 0
  // exists.
  if (int p = vm::Given(13); p && n == 0) {
    SwitchFullScreen(vm::Integer(p) == 1);
    if (layer::DisplayTarget(0)) layer::RedrawNeeded() = true;
  }
  if (int p = vm::Given(14)) {
    // 1 minimises, 2 minimises and hides, and any other value restores. Restoring window 0 clears
    // maximised and restore_pending, and in windowed mode its display goes back to the current
    // client size 1:1.
    switch (vm::Integer(p)) {
      case 1:
        os.ChangeGameWindowShow(n, platform::WindowShowChange::kMinimise);
        break;
      case 2:
        os.ChangeGameWindowShow(n, platform::WindowShowChange::kMinimiseAndHide);
        break;
      default:
        os.ChangeGameWindowShow(n, platform::WindowShowChange::kRestore);
        if (n == 0) {
          display.maximised = display.restore_pending = false;
          if (!display.full_screen) SetWindowedDisplay(os.QueryGameWindow(0).client);
        }
        break;
    }
  }
  if (vm::Given(15)) {
    // The toggle follows the platform's own maximised state. Window 0's windowed display and
    // buffer are saved before maximising so that leaving full screen can restore them; the resize
    // handler then lays the buffer out for the new client.
    const bool maximised = os.QueryGameWindow(n).maximised;
    os.ChangeGameWindowShow(n, maximised ? platform::WindowShowChange::kRestore
                                         : platform::WindowShowChange::kMaximise);
    if (n == 0 && !display.full_screen) {
      display.maximised = !maximised;
      if (display.maximised) {
        display.saved_display = display.display;
        display.saved_buffer = display.buffer;
      }
      HandleMainWindowResized(os.QueryGameWindow(0).client);
    }
  }
  if (int p = vm::Given(25); p && n == 0 && !display.full_screen) {
    // The resizable-frame change keeps the maximise box as the record last stored it.
    os.SetGameWindowFrame(0, vm::Integer(p) != 0, g_windows[0].maximise_allowed);
  }
}

int8_t CmdScreen() {
  // Given(k) yields 0 for an absent parameter, which every test below treats as "not given".
  if (vm::FetchArguments(Number(vm::CommandId::SCREEN)) != 0) return -1;
  const int n = static_cast<int>(vm::Integer(vm::Given(0)));
  // A window number outside 0..kGameWindowCount-1 fails without an error report.
  if (n < 0 || n >= kGameWindowCount) return -1;
  platform::Platform& os = platform::Get();
  GameWindow& w = g_windows[n];

  // The design size is applied before creation so that a new window is created at that size.
  if ((vm::Given(7) || vm::Given(8)) && !FullScreenOrMaximised(n)) {
    const int width = vm::Given(7) ? static_cast<int>(vm::Integer(vm::Given(7))) : w.width;
    const int height = vm::Given(8) ? static_cast<int>(vm::Integer(vm::Given(8))) : w.height;
    ApplyDesignSize(n, os, width, height);
  }
  if (!FullScreenOrMaximised(n)) {
    // These run before creation, and ApplyDisplayExtent does nothing for a window not yet created.
    if (int p = vm::Given(9)) ApplyDisplayExtent(n, os, vm::Integer(p), true);
    if (int p = vm::Given(10)) ApplyDisplayExtent(n, os, vm::Integer(p), false);
  }
  if (!w.created) {
    if (!vm::Given(1)) {
      runtime::ReportScriptError(kErrorWindowNeedsTitle);
      return -1;
    }
    // With neither side given, the new window becomes 128x128. With only one given, the other
    // keeps the record's value.
    if (!vm::Given(7) && !vm::Given(8)) w.width = w.height = kDefaultSubWindowSize;
    // The title must be stored before CreateSubWindow, which creates the window with the record's
    // title.
    w.title = TitleOrSpace(vm::Text(vm::Given(1)));
    if (!CreateSubWindow(n, os)) return -1;
  }
  if (int p = vm::Given(1)) {
    w.title = TitleOrSpace(vm::Text(p));
    os.SetGameWindowTitle(n, w.title);
  }
  if (int p = vm::Given(2)) {
    // Values above 255 count as 255 (256 stands for "not set").
    w.alpha = static_cast<int>(std::clamp<int64_t>(vm::Integer(p), 0, kMaxAlpha));
    os.SetGameWindowOpacity(n, w.alpha);
  }
  if (int p = vm::Given(3)) {
    const bool visible = vm::Integer(p) != 0;
    // The platform is told only when the visibility changes; the record always takes the new
    // value.
    if (visible != w.visible) os.SetGameWindowVisible(n, visible);
    w.visible = visible;
  }
  if (vm::Given(4) || vm::Given(5)) {
    // An omitted coordinate keeps the record's value, so giving only 4 = 100 moves the window to
    // (100, w.y).
    if (int p = vm::Given(4)) w.x = static_cast<int>(vm::Integer(p));
    if (int p = vm::Given(5)) w.y = static_cast<int>(vm::Integer(p));
    os.MoveGameWindow(n, {w.x, w.y});
  }
  // A refused z order ends the command before any later parameter is applied.
  if (int p = vm::Given(6); p && ScreenZOrder(n, os, vm::Integer(p)) != 0) return -1;
  if (int p = vm::Given(16)) w.maximise_allowed = vm::Integer(p) != 0;
  if (int p = vm::Given(17)) w.minimise_allowed = vm::Integer(p) != 0;
  if (int p = vm::Given(18)) {
    const int64_t mode = vm::Integer(p);
    // Close modes above kCloseQuits are refused for the main window.
    if (n == 0 && mode > kCloseQuits) {
      runtime::ReportScriptError(kErrorNotForMainWindow);
      return -1;
    }
    w.close_mode = static_cast<int>(mode);
  }
  if (vm::Given(19) || vm::Given(20)) {
    os.FlashGameWindow(n, static_cast<int>(vm::Integer(vm::Given(19))),
                       static_cast<int>(vm::Integer(vm::Given(20))));
  }
  if (int p = vm::Given(21)) {
    // The layer set is looked up by name; "SCREEN" is the command name passed along with it.
    if (layer::ShowLayerSet(n, vm::Text(p), "SCREEN") != 0) return -1;
  }
  // Menus in windows and window shapes come with the menu code.
  if (vm::Given(22) || vm::Given(23)) {
    // Parameters 22 or 23 end the command here, before 24 and the show-state parameters are
    // applied.
    return vm::ReportCommandNotAvailable(Number(vm::CommandId::SCREEN));
  }
  if (int p = vm::Given(24)) w.click_mask = vm::Text(p);
  // The show-state changes come last, after size, title, opacity and position have been applied.
  ScreenShowState(n, os);
  return 0;
}

int8_t CmdWindowShow() {
  if (vm::FetchArguments(Number(vm::CommandId::WINDOWSHOW)) != 0) return -1;
  const int n = static_cast<int>(vm::Integer(vm::Given(0)));
  // Window 0 is refused with a script error. A window out of range or not created is ignored and
  // still succeeds.
  if (n == 0) {
    runtime::ReportScriptError(kErrorCannotHideMain);
    return -1;
  }
  if (n < 0 || n >= kGameWindowCount || !g_windows[n].created) return 0;
  platform::Get().SetGameWindowVisible(n, false);
  g_windows[n].visible = false;
  return 0;
}

// The switches in the order they are looked for; the first one given decides.
constexpr int kWindowInfoSwitches[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 14, 17};

int8_t CmdWindowInfo() {
  if (vm::FetchArguments(Number(vm::CommandId::WINDOWINFO)) != 0) return -1;
  const int n = static_cast<int>(vm::Integer(vm::Given(0)));
  // Param 1 names the variable that receives the answer; without it nothing is stored.
  const vm::OutputVariableRef out = vm::OutputVariable(vm::Given(1));
  if (!vm::Given(1)) return 0;
  platform::Platform& os = platform::Get();
  const platform::GameWindowFacts facts =
      n >= 0 && n < kGameWindowCount ? os.QueryGameWindow(n) : platform::GameWindowFacts{};
  // Both the platform and the record must know the window; otherwise the variable gets zero.
  if (!facts.exists || !g_windows[n].created) {
    vm::StoreZero(out);
    return 0;
  }
  const GameWindow& w = g_windows[n];
  const platform::Size design = DesignSizeOf(n);
  // Only the first given switch in kWindowInfoSwitches is answered, and the command returns right
  // after storing it. If no switch is given, nothing is stored.
  for (int id : kWindowInfoSwitches) {
    if (!vm::Given(id)) continue;
    int64_t value = 0;
    switch (id) {
      case 2:
        value = 1;
        break;
      case 3:
        value = w.alpha;
        break;
      case 4:
        value = facts.visible;
        break;
      case 5:
        value = facts.active;
        break;
      case 6:
        // The title is stored only into a text variable; any other variable is left unchanged.
        if (vm::KindOf(out) == vm::OutputKind::kText) vm::StoreText(out, w.title);
        return 0;
      case 7:
        value = facts.position.x;
        break;
      case 8:
        value = facts.position.y;
        break;
      case 10:
        value = design.width;
        break;
      case 11:
        value = design.height;
        break;
      case 12:
        value = facts.client.width;
        break;
      case 13:
        value = facts.client.height;
        break;
      case 14:
        value = facts.monitor;
        break;
      case 15:
        value = n == 0 && Display().full_screen;
        break;
      case 16:
        // For window 0, maximised comes from the display state rather than from the platform's
        // answer.
        value = n == 0 ? Display().maximised : facts.maximised;
        break;
      case 17:
        value = facts.minimised;
        break;
    }
    vm::StoreInteger(out, value);
    return 0;
  }
  return 0;
}

int8_t CmdScreenMode() {
  if (vm::FetchArguments(Number(vm::CommandId::SCREENMODE)) != 0) return -1;
  DisplayState& display = Display();
  platform::Platform& os = platform::Get();
  if (int p = vm::Given(0)) display.suppress_screen_saver = vm::Integer(p) != 0;
  // Run-while-inactive is applied only while the main window is active.
  if (int p = vm::Given(1); p && os.IsMainWindowActive()) {
    vm::SetRunWhileInactive(vm::Integer(p) != 0);
  }
  const int width_at = vm::Given(2), height_at = vm::Given(3);
  // Both sides must be given and positive. The new design is then laid out for the current
  // full-screen or maximised display, or shown 1:1 in windowed mode. If that fails, the command
  // fails with the design already changed.
  if (width_at && height_at && vm::Integer(width_at) > 0 && vm::Integer(height_at) > 0) {
    const platform::Size design{static_cast<int>(vm::Integer(width_at)),
                                static_cast<int>(vm::Integer(height_at))};
    display.design = design;
    g_windows[0].width = design.width;
    g_windows[0].height = design.height;
    const bool ok = display.full_screen || display.maximised ? LayOutBufferFor(display.display)
                                                             : SetWindowedDisplay(design);
    if (!ok) return -1;
    layer::RedrawNeeded() = true;
    RefreshDisplayFacts();
  }
  // Parameters 4..7 drive game clocks 1..4: zero stops a clock, and any other value runs it.
  for (int clock = 0; clock < 4; ++clock) {
    if (int p = vm::Given(4 + clock)) {
      if (vm::Integer(p) == 0) {
        vm::StopGameClock(clock + 1);
      } else {
        vm::RunGameClock(clock + 1);
      }
    }
  }
  return 0;
}

// The full-screen resolution: with the resolution change on, the smallest mode of the monitor's
// aspect that holds the design and has the wanted depth; otherwise the monitor's own size.
platform::DisplayMode ChooseFullScreenMode(platform::Platform& os) {
  const DisplayState& display = Display();
  platform::DisplayMode chosen{display.monitor, display.wanted_bits_per_pixel};
  if (!display.change_resolution || display.monitor.height <= 0) return chosen;
  // The aspect is compared as width * 1000 / height, truncated. Example: a 1920x1080 monitor gives
  // 1777; 1280x720 matches it and 1024x768 (1333) does not. For an 800x600 design, 1280x720 beats
  // 1920x1080 by area. If no mode matches, the monitor size is kept at the wanted depth.
  const int64_t aspect = int64_t{display.monitor.width} * 1000 / display.monitor.height;
  bool found = false;
  for (const platform::DisplayMode& mode : os.DisplayModes()) {
    if (mode.size.height <= 0 || mode.bits_per_pixel != display.wanted_bits_per_pixel) continue;
    if (int64_t{mode.size.width} * 1000 / mode.size.height != aspect) continue;
    if (mode.size.width < display.design.width || mode.size.height < display.design.height)
      continue;
    if (!found || int64_t{mode.size.width} * mode.size.height <
                      int64_t{chosen.size.width} * chosen.size.height) {
      chosen = mode;
      found = true;
    }
  }
  return chosen;
}

void BackToWindowed(DisplayState& display) {
  // The saved sizes come back first. SetWindowedDisplay then makes the buffer 1:1 with that
  // display and hands it to the presenter.
  display.display = display.saved_display;
  display.buffer = display.saved_buffer;
  display.full_screen = false;
  SetWindowedDisplay(display.display);
}

}  // namespace

GameWindow& GameWindowRecord(int window) {
  // Out-of-range numbers are clamped: -1 gives record 0 and a number too large gives the last
  // record.
  return g_windows[std::clamp(window, 0, kGameWindowCount - 1)];
}

platform::Size DesignSizeOf(int window) {
  // Window 0's design lives in the display state, where SCREENMODE and SCREEN both update it.
  if (window == 0) return Display().design;
  const GameWindow& w = GameWindowRecord(window);
  return {w.width, w.height};
}

void InitialiseMainWindowRecord(const std::string& title, platform::Size design) {
  GameWindow& w = g_windows[0];
  w = GameWindow{};
  w.created = true;
  w.title = TitleOrSpace(title);
  w.width = design.width;
  w.height = design.height;
  w.maximise_allowed = true;
}

// Returns true only when the run is to quit.
bool HandleCloseRequest(int window) {
  if (window < 0 || window >= kGameWindowCount) return false;
  GameWindow& w = g_windows[window];
  platform::Platform& os = platform::Get();
  switch (w.close_mode) {
    case kCloseNotifies:
      // Notify mode only sets the close request (value 1) and leaves the window open.
      WindowRequest(kCloseRequest) = 1;
      return false;
    case kCloseAsks: {
      // The cursor is shown and frames are suspended while the modal yes/no box is open. The box
      // carries the main window's title, and any answer but yes cancels the close.
      os.SetCursorVisible(true);
      runtime::SetFramesSuspended(true);
      const platform::MessageBoxAnswer answer = os.ShowMessageBox(
          g_windows[0].title, Sjis(kCloseQuestion), platform::MessageBoxKind::kYesNo,
          platform::MessageBoxIcon::kInformation);
      runtime::SetFramesSuspended(false);
      if (answer != platform::MessageBoxAnswer::kYes) return false;
      break;
    }
    default:
      break;
  }
  // Every mode that gets here except kCloseThisWindow quits the run. A sub-window is also
  // destroyed and marked not created, so that a later SCREEN creates it anew.
  if (w.close_mode != kCloseThisWindow) runtime::QuitFlag() = true;
  if (window != 0) {
    os.DestroyGameWindow(window);
    w.created = false;
  }
  return w.close_mode != kCloseThisWindow;
}

bool SwitchFullScreen(bool on) {
  DisplayState& display = Display();
  platform::Platform& os = platform::Get();
  // Asking for the current state succeeds without doing anything.
  if (on == display.full_screen) return true;
  if (on) {
    display.monitor = os.DesktopSize();
    // The windowed sizes are saved before anything changes so that each failure path can restore
    // them.
    display.saved_display = display.display;
    display.saved_buffer = display.buffer;
    const platform::DisplayMode mode = ChooseFullScreenMode(os);
    // full_screen is set before the layout so that LayOutBufferFor uses the configured scaling
    // code instead of the maximised default.
    display.full_screen = true;
    if (!LayOutBufferFor(mode.size)) {
      BackToWindowed(display);
      return false;
    }
    const std::vector<platform::DisplayMode> modes = os.DisplayModes();
    // The chosen size and depth must appear exactly in the platform's mode list. Otherwise the
    // game goes back to windowed mode and the resolution is named in a message.
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
      BackToWindowed(display);
      ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                  Sjis(kNoSuchFullScreenMode).c_str(), mode.size.width, mode.size.height);
      return false;
    }
    std::string failure;
    if (!os.SetFullScreen(true, mode, &failure)) {
      BackToWindowed(display);
      runtime::ReportSystemError(kErrorDisplayChangeRefused);
      return false;
    }
  } else {
    std::string failure;
    // The result of leaving full screen is not checked; the windowed state is restored either way.
    os.SetFullScreen(false, {display.saved_display, display.wanted_bits_per_pixel}, &failure);
    BackToWindowed(display);
    if (display.maximised) os.ChangeGameWindowShow(0, platform::WindowShowChange::kRestore);
    display.maximised = false;
  }
  // The desktop facts are re-read after each successful switch, because the resolution may have
  // changed.
  RefreshDisplayFacts();
  return true;
}

void HandleMainWindowResized(platform::Size client) {
  DisplayState& display = Display();
  // Ignored in full screen and for an empty client area.
  if (display.full_screen || client.width <= 0 || client.height <= 0) return;
  // A maximised window keeps its client size and gets a code 1 buffer.
  if (display.maximised) {
    LayOutBufferFor(client);
    return;
  }
  // Otherwise the client is snapped to the design aspect; the window is resized only if the snap
  // changed it.
  const platform::Size fitted = FitToDesignAspect(client, display.design, display.monitor);
  if (fitted != client) platform::Get().SetGameWindowClientSize(0, fitted);
  SetWindowedDisplay(fitted);
}

platform::Size FitToDesignAspect(platform::Size client, platform::Size design,
                                 platform::Size monitor) {
  const double aspect =
      design.height > 0 && design.width > 0 ? double(design.width) / design.height : 1.0;
  // Each side proposes the other; the larger client wins.
  platform::Size by_width{client.width, static_cast<int>(std::lround(client.width / aspect))};
  platform::Size by_height{static_cast<int>(std::lround(client.height * aspect)), client.height};
  // Example: design 640x480 and client 800x700. By width gives 800x600, whose 600 is below 700, so
  // by height wins with 933x700. A client of 1000x500 gives 1000x750 instead. The monitor caps
  // follow, and each side is at least 1.
  platform::Size fitted = int64_t{by_width.height} >= client.height ? by_width : by_height;
  if (monitor.width > 0 && fitted.width > monitor.width) {
    fitted = {monitor.width, static_cast<int>(std::lround(monitor.width / aspect))};
  }
  if (monitor.height > 0 && fitted.height > monitor.height) {
    fitted = {static_cast<int>(std::lround(monitor.height * aspect)), monitor.height};
  }
  return {std::max(fitted.width, 1), std::max(fitted.height, 1)};
}

void HandleWindowShowEvent(const platform::Event& event) {
  const int n = event.window;
  if (n < 0 || n >= kGameWindowCount) return;
  // The window number plus one, so a request value of 0 means no window.
  const uint8_t who = static_cast<uint8_t>(n + 1);
  switch (event.type) {
    case platform::EventType::kMaximised:
      if (g_windows[n].maximise_allowed) WindowRequest(kMaximiseRequest) = who;
      if (n == 0 && !Display().full_screen) {
        DisplayState& display = Display();
        // The windowed sizes are saved only on entering the maximised state, so a repeated
        // maximise event cannot overwrite them.
        if (!display.maximised) {
          display.saved_display = display.display;
          display.saved_buffer = display.buffer;
        }
        display.maximised = true;
        LayOutBufferFor(platform::Get().QueryGameWindow(0).client);
      }
      break;
    case platform::EventType::kMinimised:
      if (g_windows[n].minimise_allowed) WindowRequest(kMinimiseRequest) = who;
      break;
    case platform::EventType::kRestored:
      // Leaving the maximised state sends the main window back to the aspect-fitted windowed
      // layout.
      if (n == 0 && Display().maximised && !Display().full_screen) {
        Display().maximised = false;
        HandleMainWindowResized(platform::Get().QueryGameWindow(0).client);
      }
      break;
    default:
      break;
  }
}

void RegisterWindowCommands() {
  // Records 1.. are reset and numbered here; record 0 is left to InitialiseMainWindowRecord.
  for (int n = 1; n < kGameWindowCount; ++n) {
    g_windows[n] = GameWindow{};
    g_windows[n].number = n;
  }
  vm::RegisterCommand(vm::CommandId::SCREEN, CmdScreen);
  vm::RegisterCommand(vm::CommandId::WINDOWSHOW, CmdWindowShow);
  vm::RegisterCommand(vm::CommandId::WINDOWINFO, CmdWindowInfo);
  vm::RegisterCommand(vm::CommandId::SCREENMODE, CmdScreenMode);
}

}  // namespace corvane::window
